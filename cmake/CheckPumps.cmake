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
# the tests see, each its own loop only; nothing else of the kit may call
# Qt's pumps.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P CheckPumps.cmake")
endif()

# The folders of the kit's own code; their tests/ folders are the tests'.
set(folders platform geometry scandata core ui api driver simarm server clientapi simulators demo)
# The files that may run a loop, each with the loop it runs (a pattern its
# lines must match, after an "@"), and why the tests see it. Any other loop
# in such a file fails like one elsewhere.
set(allowed
    "platform/qt/MessagePump.cpp@QEventLoop|processEvents\\("    # the kit's pumps: they tell the pump observers
    "platform/qt/MessageBoxQt.cpp@box->exec\\(\\)"               # a message box's modal loop
    "ui/window/TemplateDialog.cpp@window->exec\\(\\)"            # a dialog's modal loop
    "ui/window/Menu.cpp@running->exec\\("                         # a popup menu's loop: it tells the pump observers
    "ui/options/CDialogDrawingParameters.cpp@QColorDialog::getColor\\("  # the colour chooser's modal loop
    "simarm/src/CQVSimulArmApp.cpp@dialog->exec\\(\\)"       # the properties dialog's modal loop
    "server/src/CXeltoServerApp.cpp@QApplication::exec\\(\\)"    # the server's own application loop
)
# What enters a loop: Qt's pumps, an event loop object, a modal or popup
# run, a static dialog of Qt.
set(pump_pattern
    "processEvents|sendPostedEvents|QEventLoop|[.>:]exec\\(|Q[A-Za-z]*Dialog::get[A-Z]")

set(failures 0)
set(allowed_files "")
foreach(entry ${allowed})
  string(REGEX MATCH "^([^@]+)@(.+)$" unused "${entry}")
  list(APPEND allowed_files "${CMAKE_MATCH_1}")
  string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" key)
  set(loop_of_${key} "${CMAKE_MATCH_2}")
endforeach()
foreach(folder ${folders})
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(source ${sources})
    if(source MATCHES "/tests/")
      continue()
    endif()
    set(own_loop "")
    if(source IN_LIST allowed_files)
      string(MAKE_C_IDENTIFIER "${source}" key)
      set(own_loop "${loop_of_${key}}")
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(NOT code MATCHES "${pump_pattern}")
        continue()
      endif()
      if(own_loop AND code MATCHES "${own_loop}")
        continue()
      endif()
      message(SEND_ERROR "${source}:${number}: runs an event loop the re-entry tests do not see "
                         "(pump through platform::MessagePump, or run a modal window): ${line}")
      math(EXPR failures "${failures} + 1")
    endforeach()
  endforeach()
endforeach()
foreach(file ${allowed_files})
  if(NOT EXISTS "${SOURCE_DIR}/${file}")
    message(SEND_ERROR "${file}: named as a place of a loop, but absent")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} problem(s)")
endif()
message(STATUS "every event loop of the kit is one the re-entry tests see")
