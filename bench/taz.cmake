# Scan files: writing and reading a TAZ file of 1,000,000 points.
xelto_bench(taz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/taz_io.cpp DEPS xelto_scandata)
