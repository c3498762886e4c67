# Two-camera fusion: random profiles and random settings files.
xelto_fuzz_target(fusion DEPS xelto_scandata xelto_testsupport)
