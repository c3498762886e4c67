# The server's frame assembly and request dispatch, against the core and the
# scripted scanner driver (bin/QVAcqDrv.so; the tests build it when they are
# built, the fuzz build builds it here); xelto_core: the machine file it writes.
xelto_fuzz_target(serverframes MAX_LEN 65536 DEPS xelto_server xelto_core xelto_platform xelto_plugin_interfaces
                  ${CMAKE_DL_LIBS})
target_include_directories(fuzz_serverframes PRIVATE ${CMAKE_SOURCE_DIR}/core/tests/support
                           ${CMAKE_SOURCE_DIR}/core/tests/plugin)
if(NOT TARGET CoreAcqDriver)
  xelto_plugin(CoreAcqDriver SOURCES ${CMAKE_SOURCE_DIR}/core/tests/plugin/ScriptedDriver.cpp)
  set_target_properties(CoreAcqDriver PROPERTIES OUTPUT_NAME QVAcqDrv)
  target_link_libraries(CoreAcqDriver PRIVATE xelto_plugin_interfaces)
endif()
add_dependencies(fuzz_serverframes CoreAcqDriver)
