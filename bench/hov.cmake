# Scan files: reading a HOV file of 1,000,000 image points and decoding them.
xelto_bench(hov SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hov_read.cpp DEPS xelto_scandata xelto_testsupport)
