# Folders that only look down. Reads every `#include "..."` of the sources
# under SOURCE_DIR and fails, naming the file and the line, when a folder
# includes from one that is not below it in the order below.
#
#   cmake -DSOURCE_DIR=<src> -P check_layers.cmake
#
# The order, lowest first. Folders on one line (separated by "|") are peers:
# neither includes the other. A folder of the sources that is missing here is
# an error too, so a new folder is given its place before its first include.
set(PAGERPROG_LAYERS
    "version"
    "image"
    "files"
    "registry"
    "frequency"
    "tables"
    "paging"
    "link"
    "link/usb|link/lpt"
    "operations"
    "records"
    "ledger"
    "labels"
    "gang"
    "model"
    "ui|cli")

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "check_layers: give the sources' folder as -DSOURCE_DIR=...")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The rank of every folder: its line's position in the order.
set(_rank 0)
foreach(_line IN LISTS PAGERPROG_LAYERS)
  string(REPLACE "|" ";" _peers "${_line}")
  foreach(_folder IN LISTS _peers)
    set(_rank_of_${_folder} ${_rank})
  endforeach()
  math(EXPR _rank "${_rank} + 1")
endforeach()

# The folder a path under the sources belongs to: the folder it lies in,
# the links' own folders counting on their own.
function(layer_of path out)
  get_filename_component(_dir "${path}" DIRECTORY)
  string(REGEX MATCH "^(link/[^/]+|[^/]+)" _folder "${_dir}")
  set(${out} "${_folder}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT _sources)
set(_faults "")
foreach(_file IN LISTS _sources)
  layer_of("${_file}" _from)
  if(NOT DEFINED _rank_of_${_from})
    string(APPEND _faults "${_file}: folder '${_from}' has no place in the order of folders\n")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${_file}" _lines)
  set(_number 0)
  foreach(_text IN LISTS _lines)
    math(EXPR _number "${_number} + 1")
    if(NOT _text MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(_included "${CMAKE_MATCH_1}")
    layer_of("${_included}" _to)
    if(_to STREQUAL _from)
      continue()
    endif()
    if(NOT DEFINED _rank_of_${_to})
      string(APPEND _faults "${_file}:${_number}: ${_from} includes ${_included}, from no folder of the order\n")
    elseif(NOT _rank_of_${_to} LESS _rank_of_${_from})
      string(APPEND _faults "${_file}:${_number}: ${_from} includes ${_included}, but ${_to} is not below ${_from}\n")
    endif()
  endforeach()
endforeach()

if(_faults)
  # Unwrapped, one fault per line, so that an editor can jump to each.
  string(REPLACE ";" ", " _order "${PAGERPROG_LAYERS}")
  message(NOTICE "Includes against the order of folders (lowest first: ${_order}):\n${_faults}")
  message(FATAL_ERROR "check_layers: a folder includes from one that is not below it")
endif()
list(LENGTH _sources _count)
message(STATUS "check_layers: ${_count} files, every include looks down")
