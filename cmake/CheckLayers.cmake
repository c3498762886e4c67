# Checks the layering of the folders on their include lines: core/ includes
# nothing of ui/ or api/, and ui/ nothing of api/ (the C API stands above the
# windows, which stand above the core). Headers are included by bare name, so
# an include is resolved as the compiler would: beside the including file
# first, else against every header of the tree with that name; it breaks the
# layering when every header it can name lies in a folder above.
#   cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

set(folders platform geometry testsupport scandata core ui api driver simarm server clientapi simulators demo
            bench fuzz)
set(headers)
foreach(folder ${folders})
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp)
  list(APPEND headers ${found})
endforeach()

# The top folder of a path of the tree.
function(top_folder path out)
  string(REGEX REPLACE "/.*" "" top "${path}")
  set(${out} ${top} PARENT_SCOPE)
endfunction()

# Every header of the tree whose path ends with the included name.
function(candidates name out)
  set(result)
  foreach(h ${headers})
    if(h STREQUAL name OR h MATCHES "/${name}$")
      list(APPEND result ${h})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(failures 0)
# check_folder(<folder> <folders it must not include>...)
function(check_folder folder)
  set(above ${ARGN})
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp
       ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.c)
  foreach(source ${sources})
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(dir ${source} DIRECTORY)
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
      if(EXISTS ${SOURCE_DIR}/${dir}/${name})
        continue()
      endif()
      string(REGEX REPLACE "([][+.*?^$()|\\\\])" "\\\\\\1" pattern "${name}")
      candidates("${pattern}" found)
      if(NOT found)
        continue()
      endif()
      set(allowed FALSE)
      foreach(h ${found})
        top_folder(${h} top)
        if(NOT top IN_LIST above)
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        list(JOIN found ", " where)
        message(SEND_ERROR "${source}: ${line}  -> ${where}")
        math(EXPR count "${failures} + 1")
        set(failures ${count} PARENT_SCOPE)
      endif()
    endforeach()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

check_folder(core ui api)
check_folder(ui api)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include line(s) reach a folder above their own")
endif()
message(STATUS "layering: core/ includes nothing of ui/ or api/, ui/ nothing of api/")
