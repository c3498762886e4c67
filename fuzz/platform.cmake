# Platform readers: ini files and archives.
xelto_fuzz_target(ini DEPS xelto_platform)
xelto_fuzz_target(archive DEPS xelto_platform)
