# Machine files and index-head files of the hardware folder.
xelto_fuzz_target(machinefile DEPS xelto_core)
xelto_fuzz_target(indexhead DEPS xelto_core)
