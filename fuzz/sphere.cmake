# Positioning toolpath files of the hardware folder.
xelto_fuzz_target(toolpath DEPS xelto_core)
