# Server: request round trips through XeltoServer (a child process) beside a
# bare loopback ping-pong of the same sizes. The program is driven through the
# server tests' client.
xelto_bench(server_roundtrip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/server_roundtrip.cpp
            ${CMAKE_SOURCE_DIR}/server/tests/support/ServerTestSupport.cpp
            DEPS xelto_demo xelto_protocol xelto_platform)
target_include_directories(bench_server_roundtrip PRIVATE ${CMAKE_SOURCE_DIR}/server/tests/support)
add_dependencies(bench_server_roundtrip XeltoServer XeltoCore QVTDV)
