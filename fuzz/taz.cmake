# Scan files: the TAZ reader.
xelto_fuzz_target(taz DEPS xelto_scandata)
