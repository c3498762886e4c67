# Ini files: deleting repeated sections and keys, and reading, beside a bare
# parse of the same bytes.
xelto_bench(ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ini_profile.cpp DEPS xelto_platform)
