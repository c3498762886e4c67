# Scan files: the TAZ reader.
xelto_fuzz_target(taz MAX_LEN 1048576 DEPS xelto_scandata)
