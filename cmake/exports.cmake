# The export lists (.def files) name each function with its 32-bit stdcall
# decoration ("qel_Free@0"), which a 32-bit DLL linked with --kill-at
# exports undecorated. 64-bit Windows has one calling convention and no
# decoration, so a 64-bit build links an undecorated copy made from the same
# list: names and ordinals are written once.

# qelvan32_export_def(<var> <def file>): sets <var> to the .def file this
# build links with.
function(qelvan32_export_def var def)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(${var} ${def} PARENT_SCOPE)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  file(READ ${def} text)
  # The list's own comment speaks of the decoration; the copy says what it is.
  string(FIND "${text}" "\nLIBRARY " start)
  if(start LESS 0)
    message(FATAL_ERROR "${def}: no LIBRARY line")
  endif()
  string(SUBSTRING "${text}" ${start} -1 text)
  string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*)@[0-9]+" "\\1" text "${text}")
  get_filename_component(name ${def} NAME)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/x64/${name})
  set(text "; Made from ${name} for 64-bit Windows: the same names, undecorated, and the\n; same ordinals.${text}")
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL text)  # unchanged, it keeps its time and relinks nothing
    file(WRITE ${out} "${text}")
  endif()
  set(${var} ${out} PARENT_SCOPE)
endfunction()
