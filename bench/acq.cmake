# Acquisition engine: laser lines queued with their poses and converted to 3D.
xelto_bench(acq_xyz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/acq_xyz.cpp DEPS xelto_core)
target_include_directories(bench_acq_xyz PRIVATE ${CMAKE_SOURCE_DIR}/core/tests/support)
