# Server: request round trips through XeltoServer (a child process) beside a
# bare loopback ping-pong of the same sizes; the server's end after its
# client left beside a bare child that exits when its peer closes. The
# program is driven through the server tests' client.
foreach(name server_roundtrip server_exit)
  xelto_bench(${name} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp
              ${CMAKE_SOURCE_DIR}/server/tests/support/ServerTestSupport.cpp
              DEPS xelto_demo xelto_protocol xelto_platform)
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/server/tests/support)
  add_dependencies(bench_${name} XeltoServer XeltoCore QVTDV)
endforeach()
