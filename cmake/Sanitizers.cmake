# TIVOREL_SANITIZE=ON builds everything with AddressSanitizer (which brings
# LeakSanitizer along on Linux) and UndefinedBehaviorSanitizer. A fault
# ends the program at once with a report, so no test can pass over one.
# Every program also carries lsan_suppressions.cpp: the leaks that are meant
# to be, listed once with the reason, whoever runs the program and however.
#
# TIVOREL_FUZZ=ON (clang only) adds the libFuzzer targets and the coverage
# instrumentation they steer by; it implies the sanitizers.
option(TIVOREL_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TIVOREL_FUZZ "Build the libFuzzer targets (clang only), with the sanitizers" OFF)

if(TIVOREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TIVOREL_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++ "
                        "-DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TIVOREL_SANITIZE OR TIVOREL_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_library(tivorel_sanitizer_defaults OBJECT "${CMAKE_CURRENT_LIST_DIR}/lsan_suppressions.cpp")
  link_libraries(tivorel_sanitizer_defaults)
endif()
