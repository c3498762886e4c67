# OpenGL views: frames of a 1,000,000-point scan drawn off-screen.
xelto_bench(view SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/view_draw.cpp DEPS xelto_ui xelto_testsupport)
