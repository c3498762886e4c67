# Scan files: the SNY and DOJ readers and their stripes.
xelto_fuzz_target(sny MAX_LEN 262144 DEPS xelto_scandata)
xelto_fuzz_target(doj MAX_LEN 1048576 DEPS xelto_scandata)
