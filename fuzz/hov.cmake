# Scan files: the HOV reader and its stripes.
xelto_fuzz_target(hov MAX_LEN 1048576 DEPS xelto_scandata)
