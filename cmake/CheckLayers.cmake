# Checks the layering of the folders on the include lines the compiler takes.
#   cmake -DSOURCE_DIR=<tree> -DCOMPILE_COMMANDS=<build>/compile_commands.json
#         -P CheckLayers.cmake
#
# Every include line of every file that a compiled source reaches is resolved
# as the compiler resolves it for that source: a quoted name beside the
# including file first, then through the source's -iquote, -I and -isystem
# folders in order; an angled name through -I and -isystem only. The include
# folders are those of the build itself (its compile_commands.json), so a
# relative path, a bare name or a name found through another target's folder
# all lead to the one file the compiler opens. A file of the tree may include
# only what its folder's rule below allows (each folder's README says the
# same). Lines inside #if blocks count as taken: the check sees every build of
# a file at once.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT EXISTS "${COMPILE_COMMANDS}")
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -DCOMPILE_COMMANDS=<compile_commands.json> -P CheckLayers.cmake")
endif()
cmake_path(SET root NORMALIZE "${SOURCE_DIR}/")

# folder(<folder> <what its files may include>...): path prefixes in the
# tree; a folder also includes itself. part(<folder>/<sub> ...): a part of a
# folder held to a narrower rule. A file takes the rule of the longest folder
# or part that holds it.
set(folders)
set(parts)
macro(folder name)
  list(APPEND folders ${name})
  set(folder_${name} 1)
  set(may_${name} ${name}/ ${ARGN})
endmacro()
macro(part name)
  list(APPEND parts ${name})
  set(part_${name} 1)
  set(may_${name} ${name}/ ${ARGN})
endmacro()
folder(platform)
part(platform/include platform/src/ platform/namedsync/)  # xelto_platform: no Qt
part(platform/src platform/include/ platform/namedsync/)
folder(geometry platform/)
folder(testsupport geometry/ platform/)
folder(scandata geometry/ platform/)
folder(core scandata/ geometry/ platform/)
part(core/include)  # what plug-ins and hosts compile against: the standard headers only
folder(ui core/ scandata/ geometry/ platform/)
folder(api ui/ core/ scandata/ geometry/ platform/)
part(api/include core/include/)
folder(server api/include/ clientapi/include/ clientapi/protocol/ platform/)
folder(driver/ecu core/ ui/window/ scandata/ geometry/ platform/)
folder(driver driver/ecu/ core/ ui/ scandata/ geometry/ platform/)
folder(simarm core/include/plugin/ geometry/ platform/)
folder(clientapi platform/include/)
part(clientapi/include)  # plain C for hosts
folder(simulators/ecu scandata/ geometry/ platform/)
folder(demo api/include/ clientapi/include/ clientapi/protocol/ simulators/ecu/ core/ scandata/ geometry/ platform/)
part(demo/view ui/ core/ scandata/ geometry/ platform/)
set(kit platform/ geometry/ testsupport/ scandata/ core/ ui/ api/ driver/ simarm/ server/ clientapi/ simulators/ demo/)
folder(bench ${kit})
folder(fuzz ${kit})

# Tests of a folder (its files under a tests/ folder) may include what the
# folder may, the whole folder, the test support (tests/) of each folder they
# may include, the synthetic data of testsupport/ and the control-unit
# simulator; some folders' tests more (tests_<folder>).
set(stand_ins testsupport/ simulators/ecu/)
set(tests_clientapi api/include/ demo/src/)  # a real server fed by the demo's simulated world
# The server's core given its settings, the demo's calibration, and the core's
# windows driven as a person does (the window tests' input).
set(tests_server core/ demo/src/ ui/tests/support/)

# The folder and the part (empty when none) that hold a path relative to the
# tree: the longest of each; the folder empty outside every folder.
function(holders rel folder_out part_out)
  set(part "")
  set(holder "${rel}")
  while(holder MATCHES "/")
    string(REGEX REPLACE "/[^/]*$" "" holder "${holder}")
    if(NOT part AND DEFINED "part_${holder}")
      set(part "${holder}")
    endif()
    if(DEFINED "folder_${holder}")
      set(${folder_out} "${holder}" PARENT_SCOPE)
      set(${part_out} "${part}" PARENT_SCOPE)
      return()
    endif()
  endwhile()
  set(${folder_out} "" PARENT_SCOPE)
  set(${part_out} "" PARENT_SCOPE)
endfunction()

# The rule of a path relative to the tree: <folder>/tests for a file under a
# tests/ folder, else the part or the folder that holds it; empty outside
# every folder. Remembered in rule_<path>.
function(rule_of rel out)
  if(NOT DEFINED "rule_${rel}")
    holders("${rel}" folder part)
    if(folder AND rel MATCHES "/tests/")
      set(rule "${folder}/tests")
    elseif(part)
      set(rule "${part}")
    else()
      set(rule "${folder}")
    endif()
    set("rule_${rel}" "${rule}")
    set("rule_${rel}" "${rule}" PARENT_SCOPE)
  endif()
  set(${out} "${rule_${rel}}" PARENT_SCOPE)
endfunction()

foreach(folder ${folders})
  set(allowed ${may_${folder}} ${stand_ins} ${tests_${folder}})
  foreach(prefix ${may_${folder}})
    holders("${prefix}" owner unused)
    list(APPEND allowed ${owner}/tests/)
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(may_${folder}/tests ${allowed})
endforeach()

# File names of the tree: a name none of them has cannot resolve into it.
set(top_folders)
foreach(folder ${folders})
  string(REGEX REPLACE "/.*" "" top ${folder})
  list(APPEND top_folders ${SOURCE_DIR}/${top}/*)
endforeach()
list(REMOVE_DUPLICATES top_folders)
file(GLOB_RECURSE tree_files LIST_DIRECTORIES false ${top_folders})
foreach(path ${tree_files})
  get_filename_component(name "${path}" NAME)
  set("named_${name}" 1)
endforeach()

# The compiled sources of the tree and their include folders, in the order
# the compiler searches them: quoted names (-iquote), then both kinds (-I),
# then the system folders (-isystem). Sources sharing their folders form a
# group, walked once.
file(STRINGS "${COMPILE_COMMANDS}" entries REGEX "^  \"(directory|command|file)\": ")
set(groups)
set(source_count 0)
foreach(entry ${entries})
  if(entry MATCHES "^  \"directory\": \"(.*)\",?$")
    set(directory "${CMAKE_MATCH_1}")
  elseif(entry MATCHES "^  \"command\": \"(.*)\",?$")
    set(command " ${CMAKE_MATCH_1}")
  elseif(entry MATCHES "^  \"file\": \"(.*)\",?$")
    cmake_path(ABSOLUTE_PATH CMAKE_MATCH_1 BASE_DIRECTORY "${directory}" NORMALIZE OUTPUT_VARIABLE source)
    cmake_path(IS_PREFIX root "${source}" NORMALIZE in_tree)
    if(NOT in_tree)
      continue()
    endif()
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY "${root}" OUTPUT_VARIABLE rel)
    rule_of("${rel}" rule)
    if(NOT rule)
      continue()
    endif()
    math(EXPR source_count "${source_count} + 1")
    foreach(kind iquote I isystem)
      set(${kind}_dirs)
      string(REGEX MATCHALL " -${kind} ?[^ ]+" flags "${command}")
      foreach(flag ${flags})
        string(REGEX REPLACE "^ -${kind} ?" "" dir "${flag}")
        cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${directory}" NORMALIZE)
        list(APPEND ${kind}_dirs "${dir}")
      endforeach()
    endforeach()
    set(key "${iquote_dirs}|${I_dirs}|${isystem_dirs}")
    string(MD5 group "${key}")
    if(NOT DEFINED "quoted_${group}")
      list(APPEND groups ${group})
      set("quoted_${group}" ${iquote_dirs} ${I_dirs} ${isystem_dirs})
      set("angled_${group}" ${I_dirs} ${isystem_dirs})
      set("sources_${group}")
    endif()
    list(APPEND "sources_${group}" "${source}")
  endif()
endforeach()

# The include lines of a file as items "<kind>|<name>|<line>": kind " for a
# quoted name, < for an angled one.
function(read_includes file)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(items)
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      string(STRIP "${line}" line)
      list(APPEND items "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${line}")
    endif()
  endforeach()
  set("includes_${file}" "${items}" PARENT_SCOPE)
endfunction()

# The file the compiler opens for name, included as kind from a file in dir
# by a source of group, into the variable cache; empty when no file of the
# tree can be it.
function(resolve group dir kind name cache)
  get_filename_component(file_name "${name}" NAME)
  set(result "")
  if(DEFINED "named_${file_name}")
    if(kind STREQUAL "\"")
      set(search "${dir}" ${quoted_${group}})
    else()
      set(search ${angled_${group}})
    endif()
    foreach(folder ${search})
      cmake_path(SET candidate NORMALIZE "${folder}/${name}")
      if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
        set(result "${candidate}")
        break()
      endif()
    endforeach()
  endif()
  set("${cache}" "${result}" PARENT_SCOPE)
endfunction()

set(failures 0)
set(line_count 0)
foreach(group ${groups})
  set(stack ${sources_${group}})
  while(stack)
    list(POP_BACK stack file)
    if(DEFINED "seen_${group}_${file}")
      continue()
    endif()
    set("seen_${group}_${file}" 1)
    if(NOT DEFINED "includes_${file}")
      read_includes("${file}")
      cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${root}" OUTPUT_VARIABLE rel)
      rule_of("${rel}" "rule_${file}")
    endif()
    set(rule "${rule_${file}}")
    get_filename_component(dir "${file}" DIRECTORY)
    foreach(item ${includes_${file}})
      string(REGEX MATCH "^(.)\\|([^|]*)\\|(.*)$" unused "${item}")
      set(line "${CMAKE_MATCH_3}")
      set(cache "resolved_${group}_${CMAKE_MATCH_1}${dir}|${CMAKE_MATCH_2}")
      if(NOT DEFINED "${cache}")
        resolve(${group} "${dir}" "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${cache}")
      endif()
      set(target "${${cache}}")
      if(NOT target)
        continue()
      endif()
      cmake_path(RELATIVE_PATH target BASE_DIRECTORY "${root}" OUTPUT_VARIABLE target_rel)
      rule_of("${target_rel}" target_rule)
      if(NOT target_rule)
        continue()  # outside the kit's folders (a file the build generated)
      endif()
      list(APPEND stack "${target}")
      set(edge "edge_${file}|${line}|${target}")
      if(DEFINED "${edge}")
        continue()
      endif()
      set("${edge}" 1)
      math(EXPR line_count "${line_count} + 1")
      set(allowed FALSE)
      foreach(prefix ${may_${rule}})
        string(FIND "${target_rel}" "${prefix}" at)
        if(at EQUAL 0)
          set(allowed TRUE)
          break()
        endif()
      endforeach()
      if(NOT allowed)
        cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${root}" OUTPUT_VARIABLE rel)
        list(JOIN may_${rule} " " may)
        message(NOTICE "${rel}: ${line} opens ${target_rel}; ${rule}/ may include only ${may}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endwhile()
endforeach()

if(source_count EQUAL 0)
  message(FATAL_ERROR "no source of the tree in ${COMPILE_COMMANDS}")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include line(s) reach a folder their own may not include")
endif()
list(LENGTH groups group_count)
message(STATUS "layering: ${line_count} include lines of the kit resolved for ${source_count} sources "
               "(${group_count} sets of include folders); each opens a file its folder may include")
