# Two-camera fusion: random profiles and random settings files.
xelto_fuzz_target(fusion MAX_LEN 16384 DEPS xelto_scandata xelto_testsupport)
