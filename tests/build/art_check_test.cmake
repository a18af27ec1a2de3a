# Run with cmake -DCHECKER=<tivorel_art_check> -DFIXTURES=<dir> -DWORK_DIR=<scratch> -P:
# the picture check passes good pictures and stops on each kind of bad one,
# naming the file and what is wrong; a denser drawing is held to its
# picture's size at the density in its name.
cmake_minimum_required(VERSION 3.22)
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/empty.png" "")

function(expect file rule size message)
  execute_process(COMMAND "${CHECKER}" "${file}" ${rule} ${size} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(message STREQUAL "")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${file} ${rule} ${size}: refused: ${errors}")
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${file} ${rule} ${size}: passed, expected \"${message}\"")
  elseif(NOT errors STREQUAL "tivorel_art_check: ${file}: ${message}\n")
    message(SEND_ERROR "${file} ${rule} ${size}: said \"${errors}\", expected \"${message}\"")
  endif()
endfunction()

expect("${FIXTURES}/tiny.png" exactly 4x3 "")
expect("${FIXTURES}/tiny.png" at-most 64x64 "")
expect("${FIXTURES}/tiny.png" at-most 4x3 "")
expect("${FIXTURES}/tiny.png" exactly 400x240 "4 x 3 pixels, expected 400 x 240")
expect("${FIXTURES}/tiny.png" at-most 3x3 "4 x 3 pixels, expected at most 3 x 3")
expect("${FIXTURES}/wide_4097.png" at-most 64x64 "4097 x 1 pixels, expected at most 64 x 64")
expect("${FIXTURES}/broken.png" at-most 64x64 "not a PNG picture")
expect("${WORK_DIR}/empty.png" exactly 400x240 "not a PNG picture")
expect("${FIXTURES}/truncated.png" exactly 4x3 "damaged PNG data")

# Denser drawings, named for their density: copies of the 4 x 3 and
# 4097 x 1 fixtures.
foreach(name tiny@1x tiny@1.124x tiny@1.125x wide@2x plain broken@2x)
  set(from "${FIXTURES}/tiny.png")
  if(name MATCHES "^wide")
    set(from "${FIXTURES}/wide_4097.png")
  elseif(name MATCHES "^broken")
    set(from "${FIXTURES}/broken.png")
  endif()
  file(COPY_FILE "${from}" "${WORK_DIR}/${name}.png")
endforeach()
set(base "${FIXTURES}/tiny.png")
expect("${WORK_DIR}/tiny@1x.png" scale-of "${base}" "")
# 4.496 rounds to 4, and 4.5 away from zero to 5.
expect("${WORK_DIR}/tiny@1.124x.png" scale-of "${base}" "")
expect("${WORK_DIR}/tiny@1.125x.png" scale-of "${base}" "4 x 3 pixels, expected 5 x 3 (4 x 3 at 1.125x)")
expect("${WORK_DIR}/wide@2x.png" scale-of "${base}" "4097 x 1 pixels, expected 8 x 6 (4 x 3 at 2x)")
expect("${WORK_DIR}/plain.png" scale-of "${base}" "no density in the name (NAME@2x.png)")
expect("${WORK_DIR}/broken@2x.png" scale-of "${base}" "not a PNG picture")
expect("${WORK_DIR}/tiny@2x.png" scale-of "${base}" "not a PNG picture")
file(REMOVE_RECURSE "${WORK_DIR}")
