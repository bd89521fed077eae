# Writes the text of IN into OUT as a C++ raw string constant NAME, so the program carries a file
# of the source tree as it was at build time.
#   cmake -DIN=<file> -DOUT=<header> -DNAME=<identifier> -P embed_text.cmake
file(READ "${IN}" text)
set(delimiter "tabel_embedded")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw string delimiter")
endif()
set(content "#pragma once\n// Generated from ${IN} at build time; do not edit.\ninline constexpr const char* ${NAME} = R\"${delimiter}(${text})${delimiter}\";\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${content}")
