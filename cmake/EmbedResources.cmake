# tivorel_embed_resources(<target> <file>... [DEPENDS <output>...])
# Makes an object library <target> that carries each file as a resource of the
# type "PNG" under its upper-case file name ("back.png" -> "BACK.PNG"). The
# generated source registers its table with the platform during static
# initialisation, so linking the object library is all a program needs.
# DEPENDS names outputs that must be made first (the art checks).
function(tivorel_embed_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  set(files ${arg_UNPARSED_ARGUMENTS})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DOUT=${out}" "-DFILES=${files}"
            -P "${PROJECT_SOURCE_DIR}/cmake/GenerateResources.cmake"
    DEPENDS ${files} ${arg_DEPENDS} "${PROJECT_SOURCE_DIR}/cmake/GenerateResources.cmake"
    COMMENT "Embedding resources for ${target}"
    VERBATIM)
  add_library(${target} OBJECT "${out}")
  target_link_libraries(${target} PRIVATE platform_headers)
endfunction()
