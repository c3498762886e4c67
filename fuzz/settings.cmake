# Settings store: the hive files in registry-export format.
xelto_fuzz_target(registry DEPS xelto_platform)
