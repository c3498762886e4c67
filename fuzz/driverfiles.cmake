# The scanner driver's small readers: Lut.txt, REGLAGE.INI, firmware-package
# names and the first line of boot files fetched from the unit.
xelto_fuzz_target(driverfiles DEPS xelto_driver)
