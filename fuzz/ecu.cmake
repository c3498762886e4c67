# Control-unit link: the decoder of everything the unit sends.
xelto_fuzz_target(ecudecoder DEPS xelto_ecu)
