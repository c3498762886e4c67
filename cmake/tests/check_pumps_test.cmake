# The pump check on small trees: each case copies the files the check names
# as places of a loop into a temporary tree, plants lines and runs the check,
# which must pass, or fail naming the planted line's file and number.
#   cmake -DCHECK=<CheckPumps.cmake> -DSOURCE_DIR=<tree> -P check_pumps_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CheckCases.cmake)
check_tree(tree check-pumps)

# The files the check allows a loop in, as its list names them.
file(STRINGS "${CHECK}" entries REGEX "^ *\"[^\"@]+@")
set(places "")
foreach(entry ${entries})
  string(REGEX MATCH "\"([^\"@]+)@" unused "${entry}")
  list(APPEND places "${CMAKE_MATCH_1}")
endforeach()
if(NOT places)
  message(FATAL_ERROR "no place of a loop found in ${CHECK}")
endif()

set(failures 0)

# check(<expected> PLANTS <file>|<line>...): expected is PASS or
# "<file>:<number>"; each plant appends a line to a file of a fresh copy of
# the places.
function(check expected)
  cmake_parse_arguments(A "" "" "PLANTS" ${ARGN})
  file(REMOVE_RECURSE "${tree}")
  foreach(place ${places})
    configure_file("${SOURCE_DIR}/${place}" "${tree}/${place}" COPYONLY)
  endforeach()
  foreach(plant ${A_PLANTS})
    string(REGEX MATCH "^([^|]+)\\|(.+)$" unused "${plant}")
    file(APPEND "${tree}/${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REPLACE "." "\\." where "${expected}")
  check_verdict("${expected}" "${result}" "${output}" "${where}: runs an event loop" "${A_PLANTS}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# The places' own loops pass; so do a comment and a test's pump.
check(PASS)
check(PASS PLANTS "ui/window/Window.cpp|// QCoreApplication::processEvents();"
      "ui/tests/window_test.cpp|QCoreApplication::processEvents();")
# A pump of Qt in a window's file, or another loop in a place of a loop
# (a dialog's own file, the base every dialog runs on), fails at its line.
check("ui/window/Window.cpp:2" PLANTS "ui/window/Window.cpp|void Step() {"
      "ui/window/Window.cpp|  QCoreApplication::processEvents();")
foreach(place ui/options/CDialogDrawingParameters.cpp ui/window/TemplateDialog.cpp)
  file(STRINGS "${SOURCE_DIR}/${place}" lines)
  list(LENGTH lines count)
  math(EXPR planted "${count} + 1")
  check("${place}:${planted}" PLANTS "${place}|  QCoreApplication::processEvents();")
endforeach()
# A place's loop is its own: the same loop in another file fails.
check("ui/window/Other.cpp:1" PLANTS "ui/window/Other.cpp|  if (window) window->exec();")

file(REMOVE_RECURSE "${tree}")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
message(STATUS "the pump check passes and fails where it should")
