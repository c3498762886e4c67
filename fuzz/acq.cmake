# Laser-line words of the acquisition engine.
xelto_fuzz_target(laserline MAX_LEN 8192 DEPS xelto_core)
target_include_directories(fuzz_laserline PRIVATE ${CMAKE_SOURCE_DIR}/core/tests/support)
