# Scan files: the SNY and DOJ readers and their stripes.
xelto_fuzz_target(sny DEPS xelto_scandata)
xelto_fuzz_target(doj DEPS xelto_scandata)
