# Run with -DOUT=<source to write> -DFILES=<file;file;...>: writes a C++ source
# that holds every file's bytes and registers them as "PNG" resources.
set(body "")
set(table "")
set(i 0)
foreach(file IN LISTS FILES)
  get_filename_component(name "${file}" NAME)
  string(TOUPPER "${name}" name)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "static const unsigned char data${i}[] = {\n${bytes}0};\n")
  string(APPEND table "  {L\"${name}\", L\"PNG\", data${i}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from the files under res/; do not edit.
#include \"platform/resources.h\"

namespace {
${body}
const platform::EmbeddedResource table[] = {
${table}};
const platform::ResourceTableRegistration registration(table, sizeof table / sizeof table[0]);
}
")
file(RENAME "${OUT}.tmp" "${OUT}")
