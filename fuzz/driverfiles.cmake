# The scanner driver's small readers: Lut.txt, REGLAGE.INI, firmware-package
# names and the first line of boot files fetched from the unit.
xelto_fuzz_target(driverfiles MAX_LEN 16384 DEPS xelto_driver)
# The camera images of the dead-pixel detection (a whole image is 308,278 bytes).
xelto_fuzz_target(deadpixels MAX_LEN 327680 DEPS xelto_driver)
