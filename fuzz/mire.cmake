# Scanner driver: calibration-target files (".mir").
xelto_fuzz_target(mire DEPS xelto_driver)
