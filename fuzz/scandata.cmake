# Scan data readers.
xelto_fuzz_target(calibration MAX_LEN 393216 DEPS xelto_scandata)
# A scan file opened by its first bytes (the class its header's tag names).
xelto_fuzz_target(openscan MAX_LEN 1048576 DEPS xelto_scandata)
