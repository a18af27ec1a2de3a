# Run with cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -P: configures the
# project with a site address that carries a query (an & is allowed in an
# address) and checks that the metainfo made from it is still valid XML.
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -DBUILD_TESTING=OFF
                        "-DTIVOREL_SITE_URL=https://x.example/?a=1&b=<2>"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring with a query in the site address failed:\n${errors}")
endif()
file(GLOB metainfo "${WORK_DIR}/*.metainfo.xml")
execute_process(COMMAND appstreamcli validate --no-net ${metainfo} RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0)
  message(SEND_ERROR "the metainfo is not valid with an & in the site address:\n${output}")
endif()
file(READ ${metainfo} text)
string(FIND "${text}" "<url type=\"homepage\">https://x.example/?a=1&amp;b=&lt;2&gt;</url>" at)
if(at EQUAL -1)
  message(SEND_ERROR "the site address is not escaped in the metainfo:\n${text}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
