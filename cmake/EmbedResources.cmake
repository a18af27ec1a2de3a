# tivorel_embed_resources(<target> <file>... [DEPENDS <output>...])
# Makes an object library <target> that carries each file as a resource of the
# type "PNG" under its upper-case file name ("back.png" -> "BACK.PNG"), and
# beside it each denser drawing of it found next to it, under its own
# upper-case name ("back@2x.png" -> "BACK@2X.PNG"). Each denser drawing is
# checked first: it must be its picture's size at the density its name gives
# (tivorel_art_check ... scale-of), or the build stops naming the file. The
# generated source registers its table with the platform during static
# initialisation, so linking the object library is all a program needs.
# DEPENDS names outputs that must be made first (the checks of the files).
function(tivorel_embed_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  set(files "")
  set(checks "")
  set(checked "${CMAKE_CURRENT_BINARY_DIR}/${target}_denser_checked")
  file(MAKE_DIRECTORY "${checked}")
  foreach(file IN LISTS arg_UNPARSED_ARGUMENTS)
    list(APPEND files "${file}")
    get_filename_component(dir "${file}" DIRECTORY)
    get_filename_component(stem "${file}" NAME_WLE)
    get_filename_component(ext "${file}" LAST_EXT)
    file(GLOB denser CONFIGURE_DEPENDS "${dir}/${stem}@*x${ext}")
    foreach(drawing IN LISTS denser)
      get_filename_component(name "${drawing}" NAME)
      set(stamp "${checked}/${name}.checked")
      add_custom_command(
        OUTPUT "${stamp}"
        COMMAND tivorel_art_check "${drawing}" scale-of "${file}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS "${drawing}" "${file}" tivorel_art_check
        COMMENT "Checking ${name}"
        VERBATIM)
      list(APPEND files "${drawing}")
      list(APPEND checks "${stamp}")
    endforeach()
  endforeach()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DOUT=${out}" "-DFILES=${files}"
            -P "${PROJECT_SOURCE_DIR}/cmake/GenerateResources.cmake"
    DEPENDS ${files} ${arg_DEPENDS} ${checks} "${PROJECT_SOURCE_DIR}/cmake/GenerateResources.cmake"
    COMMENT "Embedding resources for ${target}"
    VERBATIM)
  add_library(${target} OBJECT "${out}")
  target_link_libraries(${target} PRIVATE platform_headers)
endfunction()
