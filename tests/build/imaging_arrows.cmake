# The imaging engine builds on nothing of ours: no file in platform/imaging
# includes the core or a backend.
#   cmake -DSOURCE_DIR=<the project> -P imaging_arrows.cmake
file(GLOB files "${SOURCE_DIR}/platform/imaging/*.h" "${SOURCE_DIR}/platform/imaging/*.cpp")
if(NOT files)
  message(FATAL_ERROR "no files in ${SOURCE_DIR}/platform/imaging")
endif()
set(wrong "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^#include \"(core|x11|headless|wayland)/")
  foreach(line IN LISTS includes)
    list(APPEND wrong "${file}: ${line}")
  endforeach()
endforeach()
if(wrong)
  list(JOIN wrong "\n" text)
  message(FATAL_ERROR "the imaging engine includes the core or a backend:\n${text}")
endif()
