# Settings store: the hive files in registry-export format.
xelto_fuzz_target(registry MAX_LEN 65536 DEPS xelto_platform)
