# Scan data: mapping laser lines through the scanner calibration.
xelto_bench(scandata_calib SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scandata_calib.cpp DEPS xelto_scandata)
