# Scan files: the HOV reader and its stripes.
xelto_fuzz_target(hov DEPS xelto_scandata)
