cmake_policy(VERSION 3.20)
# Builds the layering probes, one a program or library, each compiled with
# that target's own include paths (see layering_probe.cpp), and checks that
# each target links only the platform and other programs' libraries. A probe
# of a target made to break the rule must fail both ways, so that the test
# is known to catch what it is for.
#   cmake -DBUILD_DIR=... -DLINKS_DIR=... -DTARGETS="t1;t2" -DBROKEN=t -P layering_test.cmake
set(allowed dosdeck_platform ${TARGETS})

# The first thing the target links that a program may not, or "".
function(forbidden_link target result)
  file(READ ${LINKS_DIR}/${target}.txt links)
  string(STRIP "${links}" links)
  foreach(link IN LISTS links)
    if(link AND NOT link IN_LIST allowed)
      set(${result} ${link} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

set(failures 0)
foreach(target IN LISTS TARGETS)
  forbidden_link(${target} link)
  if(link)
    message(SEND_ERROR "${target} links ${link}, which only the platform may")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_probes
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT code EQUAL 0)
  message(SEND_ERROR "a layering probe does not compile:\n${out}")
  math(EXPR failures "${failures} + 1")
endif()

forbidden_link(${BROKEN} link)
if(NOT link STREQUAL "dosdeck_core_inside")
  message(SEND_ERROR "the link check missed that ${BROKEN} links dosdeck_core_inside")
  math(EXPR failures "${failures} + 1")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_probe_${BROKEN}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(code EQUAL 0 OR NOT out MATCHES "can include a header of the core")
  message(SEND_ERROR "the probe of ${BROKEN}, which sees the core, did not fail for it:\n${out}")
  math(EXPR failures "${failures} + 1")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layering check(s) failed")
endif()
