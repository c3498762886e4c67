# Machine files and index-head files of the hardware folder.
xelto_fuzz_target(machinefile MAX_LEN 65536 DEPS xelto_core)
xelto_fuzz_target(indexhead MAX_LEN 16384 DEPS xelto_core)
