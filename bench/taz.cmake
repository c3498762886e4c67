# Scan files: writing and reading a TAZ file of 1,000,000 points.
# The stripes are built as the scan-file sources hold their points
# (scandata/src/CameraPointBlock.h).
xelto_bench(taz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/taz_io.cpp DEPS xelto_scandata)
target_include_directories(bench_taz PRIVATE ${CMAKE_SOURCE_DIR}/scandata/src)
