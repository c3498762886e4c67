# Scanner driver: a simulated unit streaming through QVTDV.so and the core to
# a host (the demo's host session): latency from the unit's frame to the
# host's message 30, and the host thread's CPU share at 60 lines per second.
xelto_bench(driver_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/driver_stream.cpp DEPS xelto_demo)
add_dependencies(bench_driver_stream XeltoCore QVTDV)
