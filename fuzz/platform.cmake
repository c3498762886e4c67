# Platform readers: ini files and archives.
xelto_fuzz_target(ini MAX_LEN 65536 DEPS xelto_platform)
# The archive reader with every serialisable class of the kit linked in.
xelto_fuzz_target(archive MAX_LEN 65536 DEPS xelto_core)
