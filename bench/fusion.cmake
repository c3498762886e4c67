# Two-camera fusion: fused profiles of two 480-point camera lines per second.
xelto_bench(fusion SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scandata_fusion.cpp DEPS xelto_scandata xelto_testsupport)
