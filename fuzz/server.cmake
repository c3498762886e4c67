# The server's frame assembly and request dispatch.
xelto_fuzz_target(serverframes DEPS xelto_server)
