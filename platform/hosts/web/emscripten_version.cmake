# The page keeps copies of a program through parts of emscripten's runtime
# that it documents nowhere (library.js, which also looks for them as the
# program starts): only the version they were read from will do. Included by
# the browser build; `cmake -DEMSCRIPTEN_ROOT_PATH=DIR -P` this file checks DIR.
set(DOSDECK_EMSCRIPTEN_VERSION 3.1.6)
file(READ ${EMSCRIPTEN_ROOT_PATH}/emscripten-version.txt emscripten_version)
string(REGEX REPLACE "[\" \t\r\n]" "" emscripten_version "${emscripten_version}")
if(NOT emscripten_version STREQUAL DOSDECK_EMSCRIPTEN_VERSION)
  message(FATAL_ERROR "emscripten ${emscripten_version} is not the version the page's rewind and drive C: were "
    "written against (${DOSDECK_EMSCRIPTEN_VERSION}): they use parts of its runtime that may differ. Use "
    "emscripten ${DOSDECK_EMSCRIPTEN_VERSION}, or check platform/hosts/web/library.js against the new runtime "
    "and raise DOSDECK_EMSCRIPTEN_VERSION in platform/hosts/web/emscripten_version.cmake.")
endif()
