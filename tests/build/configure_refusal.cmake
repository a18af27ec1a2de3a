# Run with cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -P: configures the
# project with a crafted site address that tries to run a command, and checks
# that configuring stops with one message naming the variable and that the
# command never ran.
cmake_minimum_required(VERSION 3.22)
set(marker "${WORK_DIR}/ran")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# The value goes in through an initial cache script, untouched by any shell.
file(WRITE "${WORK_DIR}/crafted.cmake"
     "set(TIVOREL_SITE_URL [==[https://x/\";touch ${marker};echo \"]==] CACHE STRING \"\")\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -C "${WORK_DIR}/crafted.cmake" -S "${SOURCE_DIR}" -B "${WORK_DIR}/build"
                RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
if(result EQUAL 0)
  message(SEND_ERROR "configuring succeeded with a crafted site address")
endif()
if(NOT errors MATCHES "TIVOREL_SITE_URL must be an absolute http:// or https:// address")
  message(SEND_ERROR "no message naming TIVOREL_SITE_URL:\n${errors}")
endif()
string(REGEX MATCHALL "CMake Error" error_lines "${errors}")
list(LENGTH error_lines error_count)
if(NOT error_count EQUAL 1)
  message(SEND_ERROR "expected one error, got ${error_count}:\n${errors}")
endif()
if(EXISTS "${marker}")
  message(SEND_ERROR "the crafted address ran a command")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
