# The layering check on small trees: each case plants include lines in a tree
# of empty headers made in a temporary folder, gives its one compiled source
# the include folders a build would (a compile_commands.json as CMake writes
# it) and runs the check, which must pass, or fail naming the line's file and
# the file the compiler opens.
#   cmake -DCHECK=<CheckLayers.cmake> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CheckCases.cmake)
check_tree(tree check-layers)

# The headers every tree holds (Common.h three times: which one a name opens
# depends on the search order).
set(headers
    platform/include/Text.h platform/include/Common.h platform/qt/include/AppHost.h platform/tests/TempFolder.h
    geometry/include/CQV_Point.h testsupport/include/SyntheticSphereScan.h scandata/include/CQV_Stripe.h
    core/src/CQV_Cmd.h core/src/Common.h core/include/XeltoCoreTypes.h core/include/plugin/ScannerDriver.h
    core/tests/support/TempRegistry.h ui/window/KeyCodes.h ui/window/Common.h ui/tests/support/WindowTest.h
    api/include/XeltoCore.h api/src/CQVToolkitApp.h server/src/CCommandDispatcher.h driver/src/CQVTDVApp.h
    driver/ecu/include/CQV_Ecu.h simarm/src/SimuSettings.h clientapi/include/XeltoApi.h
    clientapi/protocol/WireBytes.h simulators/ecu/include/EcuSimulator.h demo/src/DemoWorld.h bench/SideBySide.h)

file(REMOVE_RECURSE "${tree}")
foreach(header ${headers})
  file(WRITE "${tree}/${header}" "#pragma once\n")
endforeach()
set(failures 0)

# check(<expected> PLANTS <file>|<name>... DIRS <folder>...): expected is PASS
# or "<file> opens <target>"; each plant adds #include "name" (or <name> as
# given) to file; the first plant's file is the compiled source, searched
# through DIRS (-I, in order) and a system folder. The tree is put back after.
function(check expected)
  cmake_parse_arguments(A "" "" "PLANTS;DIRS" ${ARGN})
  set(source "")
  foreach(plant ${A_PLANTS})
    string(REGEX MATCH "^([^|]+)\\|(.+)$" unused "${plant}")
    set(file "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(NOT name MATCHES "^<")
      set(name "\"${name}\"")
    endif()
    file(APPEND "${tree}/${file}" "#include ${name}\n")
    if(NOT source)
      set(source "${file}")
    endif()
  endforeach()
  set(flags "")
  foreach(dir ${A_DIRS})
    string(APPEND flags " -I${tree}/${dir}")
  endforeach()
  file(WRITE "${tree}/compile_commands.json" "[
{
  \"directory\": \"${tree}\",
  \"command\": \"/usr/bin/c++ ${flags} -isystem /usr/include -o case.o -c ${tree}/${source}\",
  \"file\": \"${tree}/${source}\",
  \"output\": \"case.o\"
}
]
")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DCOMPILE_COMMANDS=${tree}/compile_commands.json
                          -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  foreach(plant ${A_PLANTS})
    string(REGEX REPLACE "\\|.*" "" file "${plant}")
    if(file IN_LIST headers)
      file(WRITE "${tree}/${file}" "#pragma once\n")
    else()
      file(REMOVE "${tree}/${file}")
    endif()
  endforeach()
  set(failure "")
  if(NOT expected STREQUAL "PASS")
    string(REGEX MATCH "^([^ ]+) opens (.+)$" unused "${expected}")
    string(REPLACE "." "\\." file "${CMAKE_MATCH_1}")
    string(REPLACE "." "\\." target "${CMAKE_MATCH_2}")
    set(failure "(^|\n)${file}: #include [^\n]* opens ${target};")
  endif()
  check_verdict("${expected}" "${result}" "${output}" "${failure}" "${A_PLANTS} (-I ${A_DIRS})")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# How a name resolves: a relative path, an include folder, an angled name, the
# first folder of the search that holds the name, the including file's own
# folder first, a header reached through another.
check("core/src/CQV_Cmd.cpp opens ui/window/KeyCodes.h" PLANTS "core/src/CQV_Cmd.cpp|../../ui/window/KeyCodes.h"
      DIRS core/src)
check("core/src/CQV_Cmd.cpp opens ui/window/KeyCodes.h" PLANTS "core/src/CQV_Cmd.cpp|KeyCodes.h"
      DIRS core/src platform/include ui/window)
check("core/src/CQV_Cmd.cpp opens ui/window/KeyCodes.h" PLANTS "core/src/CQV_Cmd.cpp|<KeyCodes.h>"
      DIRS core/src ui/window)
check("geometry/src/Fit.cpp opens ui/window/Common.h" PLANTS "geometry/src/Fit.cpp|Common.h"
      DIRS ui/window platform/include)
check(PASS PLANTS "geometry/src/Fit.cpp|Common.h" DIRS platform/include ui/window)
check(PASS PLANTS "core/src/CQV_Cmd.cpp|Common.h" DIRS ui/window)
check("core/src/CQV_Cmd.h opens ui/window/KeyCodes.h" PLANTS "core/src/CQV_Cmd.cpp|CQV_Cmd.h"
      "core/src/CQV_Cmd.h|KeyCodes.h" DIRS ui/window)

# One planted include per folder rule, and what the rules allow.
check(PASS PLANTS "core/src/CQV_Cmd.cpp|CQV_Cmd.h" "core/src/CQV_Cmd.h|Text.h" "core/src/CQV_Cmd.cpp|CQV_Stripe.h"
      DIRS platform/include scandata/include)
check("platform/src/Text.cpp opens geometry/include/CQV_Point.h" PLANTS "platform/src/Text.cpp|CQV_Point.h"
      DIRS platform/include geometry/include)
check("platform/src/Text.cpp opens platform/qt/include/AppHost.h" PLANTS "platform/src/Text.cpp|AppHost.h"
      DIRS platform/include platform/qt/include)
check(PASS PLANTS "platform/qt/MessagePump.cpp|AppHost.h" "platform/qt/MessagePump.cpp|Text.h"
      DIRS platform/include platform/qt/include)
check("geometry/src/Fit.cpp opens scandata/include/CQV_Stripe.h" PLANTS "geometry/src/Fit.cpp|CQV_Stripe.h"
      DIRS scandata/include)
check("testsupport/src/Scan.cpp opens scandata/include/CQV_Stripe.h"
      PLANTS "testsupport/src/Scan.cpp|CQV_Point.h" "testsupport/src/Scan.cpp|CQV_Stripe.h"
      DIRS geometry/include scandata/include)
check("scandata/src/Stripe.cpp opens core/src/CQV_Cmd.h" PLANTS "scandata/src/Stripe.cpp|CQV_Cmd.h" DIRS core/src)
check("driver/src/Driver.cpp opens simarm/src/SimuSettings.h" PLANTS "driver/src/Driver.cpp|SimuSettings.h"
      DIRS simarm/src)
check("core/include/plugin/ScannerDriver.h opens platform/include/Text.h"
      PLANTS "driver/src/Driver.cpp|ScannerDriver.h" "core/include/plugin/ScannerDriver.h|Text.h"
      DIRS core/include/plugin platform/include)
check("ui/window/Dialog.cpp opens api/include/XeltoCore.h" PLANTS "ui/window/Dialog.cpp|XeltoCore.h"
      DIRS api/include)
check("api/src/Api.cpp opens server/src/CCommandDispatcher.h" PLANTS "api/src/Api.cpp|CCommandDispatcher.h"
      DIRS server/src)
check("api/include/XeltoCore.h opens core/src/CQV_Cmd.h"
      PLANTS "server/src/Server.cpp|XeltoCore.h" "api/include/XeltoCore.h|CQV_Cmd.h" DIRS api/include core/src)
check(PASS PLANTS "server/src/Server.cpp|XeltoCore.h" "api/include/XeltoCore.h|XeltoCoreTypes.h"
      "server/src/Server.cpp|WireBytes.h" DIRS api/include core/include clientapi/protocol)
check("server/src/Server.cpp opens api/src/CQVToolkitApp.h" PLANTS "server/src/Server.cpp|CQVToolkitApp.h"
      DIRS api/include api/src)
check("driver/ecu/src/Ecu.cpp opens driver/src/CQVTDVApp.h" PLANTS "driver/ecu/src/Ecu.cpp|CQVTDVApp.h"
      DIRS driver/ecu/include driver/src)
check(PASS PLANTS "driver/src/Driver.cpp|CQV_Ecu.h" "driver/src/Driver.cpp|KeyCodes.h" "driver/src/Driver.cpp|CQV_Cmd.h"
      DIRS driver/ecu/include ui/window core/src)
check("simarm/src/Arm.cpp opens core/src/CQV_Cmd.h" PLANTS "simarm/src/Arm.cpp|ScannerDriver.h"
      "simarm/src/Arm.cpp|CQV_Cmd.h" DIRS core/include/plugin core/src)
check("clientapi/src/Client.cpp opens platform/qt/include/AppHost.h"
      PLANTS "clientapi/src/Client.cpp|Text.h" "clientapi/src/Client.cpp|AppHost.h"
      DIRS platform/include platform/qt/include)
check("clientapi/include/XeltoApi.h opens platform/include/Text.h"
      PLANTS "clientapi/src/Client.cpp|XeltoApi.h" "clientapi/include/XeltoApi.h|Text.h"
      DIRS clientapi/include platform/include)
check("simulators/ecu/src/Unit.cpp opens core/src/CQV_Cmd.h" PLANTS "simulators/ecu/src/Unit.cpp|CQV_Cmd.h"
      DIRS core/src)
check("demo/src/DemoWorld.cpp opens ui/window/KeyCodes.h" PLANTS "demo/src/DemoWorld.cpp|EcuSimulator.h"
      "demo/src/DemoWorld.cpp|KeyCodes.h" DIRS simulators/ecu/include ui/window)
check(PASS PLANTS "demo/view/main.cpp|KeyCodes.h" DIRS ui/window)
check("core/src/CQV_Cmd.cpp opens bench/SideBySide.h" PLANTS "core/src/CQV_Cmd.cpp|SideBySide.h" DIRS bench)

# Tests: their folder's test support and that of the folders below, the
# synthetic data and the simulator; not the test support of a folder above.
check(PASS PLANTS "ui/tests/view_test.cpp|WindowTest.h" "ui/tests/view_test.cpp|TempRegistry.h"
      "ui/tests/view_test.cpp|TempFolder.h" "ui/tests/view_test.cpp|SyntheticSphereScan.h"
      "ui/tests/view_test.cpp|EcuSimulator.h"
      DIRS ui/tests/support core/tests/support platform/tests testsupport/include simulators/ecu/include)
check("core/tests/engine_test.cpp opens ui/tests/support/WindowTest.h"
      PLANTS "core/tests/engine_test.cpp|TempRegistry.h" "core/tests/engine_test.cpp|WindowTest.h"
      DIRS core/tests/support ui/tests/support)
check("platform/tests/text_test.cpp opens geometry/include/CQV_Point.h"
      PLANTS "platform/tests/text_test.cpp|CQV_Point.h" DIRS geometry/include)

file(REMOVE_RECURSE "${tree}")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the layering check failed")
endif()
