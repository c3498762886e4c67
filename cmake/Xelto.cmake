# Helpers that encode the deliverable rules of the kit.
#
#   xelto_classes(name SOURCES ... [PUBLIC_INCLUDE dir] [DEPS ...])
#       shared classes: a static, position-independent library with hidden
#       visibility, linked into every deliverable that carries its own copy.
#   xelto_shared_library(name SOURCES ... [DEPS ...])
#       a deliverable shared library (libName.so) in bin/.
#   xelto_plugin(name SOURCES ... [SUBDIR dir] [DEPS ...])
#       a plug-in module (Name.so, no "lib" prefix) in bin/ or bin/<dir>/,
#       linked with -Bsymbolic so that it keeps its own globals; it finds the
#       shared libraries of bin/ (libXeltoNamedSync.so) from any sub-folder.
#   xelto_test(name LABEL label SOURCES ... [DEPS ...])
#       a GoogleTest program in bin/, registered with CTest under the label
#       once its folder is read (so that the folder may still split it or
#       add to its environment):
#   xelto_test_environment(name VAR=value ...)
#       adds to the environment the program's tests run in.
#   xelto_split_test(name)
#       registers each GoogleTest test of the program as a CTest test of its
#       own ("name.Suite.Test", listed when CTest runs), so that the long
#       ones run side by side.
#   xelto_test_cost(name seconds)
#       about how long the program (or, split, each of its tests) runs
#       alone: CTest starts the longest first, so that a run in parallel
#       does not end waiting for one started last. CTest learns the real
#       times after a run; this is the guess of a fresh build.
#   xelto_fuzz(name SOURCES ... [DEPS ...])
#       a libFuzzer target (fuzz build only).

# Shared libraries and plug-ins are linked with --no-undefined, except in
# clang's sanitized builds: clang links the sanitizer runtimes into programs
# only, and a sanitized library takes their symbols from the program.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (XELTO_SANITIZE OR XELTO_FUZZ))
  set(XELTO_NO_UNDEFINED "")
else()
  set(XELTO_NO_UNDEFINED -Wl,--no-undefined)
endif()

function(xelto_classes name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_INCLUDE;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

function(xelto_shared_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                        LIBRARY_OUTPUT_DIRECTORY ${XELTO_BIN_DIR})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic ${XELTO_NO_UNDEFINED})
  if(A_DEPS)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
  endif()
endfunction()

function(xelto_plugin name)
  cmake_parse_arguments(A "" "SUBDIR" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  set(out ${XELTO_BIN_DIR})
  if(A_SUBDIR)
    set(out ${XELTO_BIN_DIR}/${A_SUBDIR})
  endif()
  file(RELATIVE_PATH up ${out} ${XELTO_BIN_DIR})
  set(rpath "$ORIGIN")
  if(up)
    set(rpath "$ORIGIN/${up}")
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON LIBRARY_OUTPUT_DIRECTORY ${out}
                        BUILD_RPATH "${rpath}" INSTALL_RPATH "${rpath}")
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic ${XELTO_NO_UNDEFINED})
  if(A_DEPS)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
  endif()
endfunction()

function(xelto_test name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;DEPS" ${ARGN})
  if(NOT XELTO_TESTS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES XELTO_TEST_LABEL ${A_LABEL}
    XELTO_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XELTO_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  # A deferred call reads its arguments when it runs: the name goes in now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _xelto_register_test [[${name}]])")
endfunction()

function(xelto_test_environment name)
  if(TARGET ${name})
    set_property(TARGET ${name} APPEND PROPERTY XELTO_TEST_ENVIRONMENT ${ARGN})
  endif()
endfunction()

function(xelto_split_test name)
  if(TARGET ${name})
    set_property(TARGET ${name} PROPERTY XELTO_TEST_SPLIT ON)
  endif()
endfunction()

function(xelto_test_cost name seconds)
  if(TARGET ${name})
    set_property(TARGET ${name} PROPERTY XELTO_TEST_COST ${seconds})
  endif()
endfunction()

# Registers a test program with CTest, whole or one CTest test per
# GoogleTest test.
function(_xelto_register_test name)
  get_target_property(label ${name} XELTO_TEST_LABEL)
  get_target_property(environment ${name} XELTO_TEST_ENVIRONMENT)
  get_target_property(split ${name} XELTO_TEST_SPLIT)
  get_target_property(cost ${name} XELTO_TEST_COST)
  if(NOT cost)
    set(cost 0)
  endif()
  if(split)
    include(GoogleTest)
    # The discovered tests' properties lose the separators of a list value,
    # so the environment goes in front of the program's command instead.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${environment}")
    gtest_discover_tests(${name} WORKING_DIRECTORY ${XELTO_BIN_DIR} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label} COST ${cost})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${XELTO_BIN_DIR})
    set_tests_properties(${name} PROPERTIES LABELS ${label} ENVIRONMENT "${environment}" COST ${cost})
  endif()
endfunction()

# One test program per file of <folder>/tests/*_test.cpp, all labelled after
# the folder. SUPPORT sources are compiled once into <label>_test_support,
# which every test program of the folder links; INCLUDES are added to both.
function(xelto_folder_tests label)
  cmake_parse_arguments(A "" "" "DEPS;SUPPORT;INCLUDES" ${ARGN})
  if(NOT XELTO_TESTS)
    return()
  endif()
  set(deps ${A_DEPS})
  if(A_SUPPORT)
    add_library(${label}_test_support STATIC ${A_SUPPORT})
    target_link_libraries(${label}_test_support PUBLIC ${A_DEPS} GTest::gtest GTest::gmock)
    target_include_directories(${label}_test_support PUBLIC ${A_INCLUDES})
    set(deps ${label}_test_support)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    xelto_test(${label}_${stem} LABEL ${label} SOURCES ${t} DEPS ${deps})
    if(A_INCLUDES)
      target_include_directories(${label}_${stem} PRIVATE ${A_INCLUDES})
    endif()
  endforeach()
endfunction()

function(xelto_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()
