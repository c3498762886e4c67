# The scanning window: the host thread's CPU share while it draws 60 lines a
# second of 480 points.
xelto_bench(scan_window SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scan_window.cpp DEPS xelto_ui xelto_demo xelto_testsupport)
