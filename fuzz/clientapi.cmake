# The client library's side of a connection through its exports (compiled in
# with its classes): frames from the server played on a socket pair.
xelto_fuzz_target(clientreplies MAX_LEN 65536 DEPS xelto_clientapi)
target_sources(fuzz_clientreplies PRIVATE ${CMAKE_SOURCE_DIR}/clientapi/src/XeltoApiExports.cpp)
# The socket table the client library searches for its peer (/proc/net/tcp).
xelto_fuzz_target(sockettable MAX_LEN 65536 DEPS xelto_clientapi)
