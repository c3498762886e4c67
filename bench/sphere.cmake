# Sphere calibration through the C API, beside the bare identification.
xelto_bench(sphere_calibration SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sphere_calibration.cpp
            DEPS XeltoCore xelto_testsupport xelto_platform)
target_include_directories(bench_sphere_calibration PRIVATE ${CMAKE_SOURCE_DIR}/core/tests/support
                           ${CMAKE_SOURCE_DIR}/api/tests/support ${CMAKE_SOURCE_DIR}/core/tests/plugin)
