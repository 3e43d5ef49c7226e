# The Python package qelvan32 (python/qelvan32), installed with the native
# library where the Python of the installation's prefix finds it, with the
# path from the package to the library it calls.
if(QELVAN32_WINDOWS)
  return()
endif()

option(QELVAN32_INSTALL_PYTHON "Install the Python package qelvan32" ON)
set(QELVAN32_PYTHON_DIR "" CACHE STRING
    "Where the Python package is installed, relative to the prefix (empty: where the prefix's Python looks)")
if(NOT QELVAN32_INSTALL_PYTHON)
  return()
endif()

if(NOT QELVAN32_PYTHON_DIR)
  # The prefix's own Python, else the system's, else the first on the path.
  find_program(QELVAN32_PYTHON NAMES python3 HINTS ${CMAKE_INSTALL_PREFIX}/bin /usr/bin NO_DEFAULT_PATH)
  find_program(QELVAN32_PYTHON NAMES python3)
  if(NOT QELVAN32_PYTHON)
    message(STATUS "No python3: the Python package qelvan32 is not installed")
    return()
  endif()
  # The first folder of its search path inside the prefix's lib; a prefix
  # it does not search gets the standard layout.
  execute_process(
    COMMAND ${QELVAN32_PYTHON} -c [=[
import os, site, sys
prefix = os.path.realpath(sys.argv[1])
for d in site.getsitepackages():
    rel = os.path.relpath(os.path.realpath(d), prefix)
    if rel.split(os.sep)[0] == "lib":
        break
else:
    rel = "lib/python%d.%d/site-packages" % sys.version_info[:2]
print(rel.replace(os.sep, "/"), end="")
]=] ${CMAKE_INSTALL_PREFIX}
    OUTPUT_VARIABLE QELVAN32_PYTHON_SITE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT QELVAN32_PYTHON_SITE)
    message(STATUS "${QELVAN32_PYTHON} names no site folder: the Python package qelvan32 is not installed")
    return()
  endif()
else()
  set(QELVAN32_PYTHON_SITE ${QELVAN32_PYTHON_DIR})
endif()
message(STATUS "The Python package qelvan32 goes to <prefix>/${QELVAN32_PYTHON_SITE}")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/qelvan32 DESTINATION ${QELVAN32_PYTHON_SITE}
  PATTERN __pycache__ EXCLUDE)
# Both folders lie in the prefix, so the path between them holds wherever
# the prefix is installed.
file(RELATIVE_PATH QELVAN32_PYTHON_TO_LIB /prefix/${QELVAN32_PYTHON_SITE}/qelvan32
     /prefix/${CMAKE_INSTALL_LIBDIR})
string(REGEX REPLACE "/$" "" QELVAN32_PYTHON_TO_LIB "${QELVAN32_PYTHON_TO_LIB}")
# The tool's library (rinex() and sitelog()) lies beside the library.
set(QELVAN32_PYTHON_TOOL "")
if(TARGET qelvan_tool)
  set(QELVAN32_PYTHON_TOOL "TOOL = \"${QELVAN32_PYTHON_TO_LIB}/$<TARGET_SONAME_FILE_NAME:qelvan_tool>\"\n")
endif()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/python/_installed.py CONTENT
"# Written by the installation: the library this package calls, and the
# qelvan tool's, relative to the package's folder.
LIBRARY = \"${QELVAN32_PYTHON_TO_LIB}/$<TARGET_SONAME_FILE_NAME:qelvan32>\"
${QELVAN32_PYTHON_TOOL}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/python/_installed.py
  DESTINATION ${QELVAN32_PYTHON_SITE}/qelvan32)
