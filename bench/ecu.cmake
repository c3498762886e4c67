# Control-unit link: decoding 480-row laser lines (lines per second).
xelto_bench(ecu_decode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ecu_decode.cpp DEPS xelto_ecu)
