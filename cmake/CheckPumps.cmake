# Checks that the kit's code runs an event loop only where the re-entry
# tests see it.
#   cmake -DSOURCE_DIR=<tree> -P CheckPumps.cmake
#
# While a loop runs inside a window's handler, other code may run and take
# the window away; the call-point loops of the tests end the window at every
# such place. They see the kit's own pumps (platform::MessagePump, which
# tells the pump observers), the popup menu's loop (which tells them too)
# and the loops of modal windows (a dialog's or a box's, found while they
# are shown). A plain Qt pump anywhere else would run other code unseen: it
# fails this check, with its file and line. The files below hold the loops
# the tests see; nothing else of the kit may call Qt's pumps.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P CheckPumps.cmake")
endif()

# The folders of the kit's own code; their tests/ folders are the tests'.
set(folders platform geometry scandata core ui api driver simarm server clientapi simulators demo)
# The files that may run a loop, and why the tests see it.
set(allowed
    platform/qt/MessagePump.cpp        # the kit's pumps: they tell the pump observers
    platform/qt/MessageBoxQt.cpp       # a message box's modal loop
    ui/window/TemplateDialog.cpp       # a dialog's modal loop
    ui/window/Menu.cpp                 # a popup menu's loop: it tells the pump observers
    ui/options/CDialogDrawingParameters.cpp  # the colour chooser's modal loop
    simarm/src/CQVSimulArmApp.cpp      # the properties dialog's modal loop
    server/src/CXeltoServerApp.cpp     # the server's own application loop
)
# What enters a loop: Qt's pumps, an event loop object, a modal or popup
# run, a static dialog of Qt.
set(pump_pattern
    "processEvents|sendPostedEvents|QEventLoop|[.>:]exec\\(|Q[A-Za-z]*Dialog::get[A-Z]")

set(failures 0)
foreach(folder ${folders})
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(source ${sources})
    if(source MATCHES "/tests/" OR source IN_LIST allowed)
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "${pump_pattern}")
        message(SEND_ERROR "${source}:${number}: runs an event loop the re-entry tests do not see "
                           "(pump through platform::MessagePump, or run a modal window): ${line}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
foreach(file ${allowed})
  if(NOT EXISTS "${SOURCE_DIR}/${file}")
    message(SEND_ERROR "${file}: named as a place of a loop, but absent")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} problem(s)")
endif()
message(STATUS "every event loop of the kit is one the re-entry tests see")
