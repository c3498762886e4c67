# QV_InitMachine with a 10 MB text calibration through the core and QVTDV.so
# against the simulated unit, beside one read of that calibration.
xelto_bench(init_machine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/init_machine.cpp DEPS xelto_demo)
add_dependencies(bench_init_machine XeltoCore QVTDV)
