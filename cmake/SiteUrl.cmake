# The maker's web site, which the first two icons of the mascot's panel open.
# It is checked when configuring and reaches the code through a generated
# header, never through the compiler's command line, so no value can split
# the compiler's arguments or run anything during the build.

# Sets `out_error` to an empty string when `url` is an absolute http:// or
# https:// address without spaces, quotes, backslashes or control characters;
# otherwise to the reason it is refused.
function(tivorel_site_url_error url out_error)
  string(ASCII 1 first_control)
  string(ASCII 31 last_control)
  string(ASCII 127 delete)
  set(error "")
  if(url STREQUAL "")
    set(error "it is empty")
  elseif(url MATCHES "[ \"'\\\\]")
    set(error "it holds a space, a quote or a backslash")
  elseif(url MATCHES "[${first_control}-${last_control}${delete}]")
    set(error "it holds a control character")
  elseif(NOT url MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://[^/?#]+")
    set(error "it is not an absolute http:// or https:// address")
  endif()
  set(${out_error} "${error}" PARENT_SCOPE)
endfunction()

# Stops the configuration with one message naming the variable when the value
# is refused; otherwise writes <dir>/tivorel_site_url.h defining TIVOREL_SITE_URL
# as a narrow string literal.
function(tivorel_write_site_url_header dir)
  tivorel_site_url_error("${TIVOREL_SITE_URL}" error)
  if(error)
    message(FATAL_ERROR "TIVOREL_SITE_URL must be an absolute http:// or https:// address "
                        "without spaces, quotes, backslashes or control characters; ${error}.")
  endif()
  file(CONFIGURE OUTPUT "${dir}/tivorel_site_url.h" CONTENT
       "// Generated from the CMake cache variable TIVOREL_SITE_URL; do not edit.\n#pragma once\n#define TIVOREL_SITE_URL \"@TIVOREL_SITE_URL@\"\n"
       @ONLY)
endfunction()
