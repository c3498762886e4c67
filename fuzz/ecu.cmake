# Control-unit link: the decoder of everything the unit sends, with a file
# fetch waiting when the input asks (the unit's end played on 127.0.0.1 by
# the tests' loopback peer).
xelto_fuzz_target(ecudecoder MAX_LEN 327680 DEPS xelto_ecu)
target_sources(fuzz_ecudecoder PRIVATE ${CMAKE_SOURCE_DIR}/driver/ecu/tests/support/LoopbackPeer.cpp)
target_include_directories(fuzz_ecudecoder PRIVATE ${CMAKE_SOURCE_DIR}/driver/ecu/tests/support)
# Control-unit simulator: the requests of the host, cut in pieces.
xelto_fuzz_target(ecusim MAX_LEN 65536 DEPS xelto_ecusim)
