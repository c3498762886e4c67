# Scan data readers.
xelto_fuzz_target(calibration DEPS xelto_scandata)
