# The client library's side of a connection: frames from the server.
xelto_fuzz_target(clientreplies DEPS xelto_clientapi)
