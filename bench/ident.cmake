# Sensor-mounting identification: one run on a synthetic sphere scan.
xelto_bench(ident_run SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ident_run.cpp DEPS xelto_geometry xelto_testsupport)
