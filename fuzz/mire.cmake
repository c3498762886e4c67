# Scanner driver: calibration-target files (".mir").
xelto_fuzz_target(mire MAX_LEN 65536 DEPS xelto_driver)
