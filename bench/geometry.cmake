# Geometry: sphere fit and point transformation throughput.
xelto_bench(geometry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/geometry_fit.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/geometry_transform.cpp DEPS xelto_geometry xelto_testsupport)
