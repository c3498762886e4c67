# Control-unit link: the decoder of everything the unit sends.
xelto_fuzz_target(ecudecoder DEPS xelto_ecu)
# Control-unit simulator: the requests of the host, cut in pieces.
xelto_fuzz_target(ecusim DEPS xelto_ecusim)
