# Fails when one of FILES (a ;-list) includes an SDL header: the engine's core and widgets reach the
# platform only through eng/Platform.h. Usage: cmake -DFILES=a.cpp;b.h -P CheckNoSdl.cmake
set(offenders "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL2/)?SDL[A-Za-z0-9_]*\\.h[>\"]")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND offenders "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "SDL is included outside engine/platform/:${offenders}\n"
    "Only engine/platform/ may include SDL; reach pictures and fonts through eng/Platform.h, or put "
    "the file in engine/platform/.")
endif()
