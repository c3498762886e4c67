# Positioning toolpath files of the hardware folder.
xelto_fuzz_target(toolpath MAX_LEN 16384 DEPS xelto_core)
