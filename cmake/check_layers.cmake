# Folders that only look down, and Qt where it belongs. Reads every include
# of the sources under SOURCE_DIR and fails, naming the file and the line,
# when a folder includes from one that is not below it in the order below,
# when a plain C++ file includes a Qt header, or when a folder other than the
# windows' includes a widget header.
#
#   cmake -DSOURCE_DIR=<src> [-DWIDGET_HEADER_DIRS=<dir>|<dir>...] -P check_layers.cmake
#
# WIDGET_HEADER_DIRS: the include folders of QtWidgets and QtPrintSupport;
# every Q* header in them is a widget header. Without them only includes
# written with the module's name (<QtWidgets/QDialog>) are known as such.
cmake_minimum_required(VERSION 3.22)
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
    "boards"
    "ledger"
    "labels"
    "gang"
    "model"
    "ui|cli")

# The folders whose every file may use Qt: the windows and the command line.
# Everywhere else a file is plain C++ unless its name starts with "qt_": the
# folder's Qt backend, built only in a build with Qt.
set(PAGERPROG_QT_FOLDERS "ui" "cli")
# The only folder that includes widgets (QtWidgets, QtPrintSupport).
set(PAGERPROG_WIDGET_FOLDERS "ui")

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "check_layers: give the sources' folder as -DSOURCE_DIR=...")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(_widget_headers "")
string(REPLACE "|" ";" _widget_dirs "${WIDGET_HEADER_DIRS}")
foreach(_dir IN LISTS _widget_dirs)
  get_filename_component(_dir "${_dir}" ABSOLUTE)
  file(GLOB _headers RELATIVE "${_dir}" "${_dir}/Q*")
  list(APPEND _widget_headers ${_headers})
endforeach()

function(is_widget_header header out)
  if(header MATCHES "^Qt(Widgets|PrintSupport)(/|$)" OR header IN_LIST _widget_headers)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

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
  string(REGEX MATCH "^[^/]+" _top "${_from}")
  get_filename_component(_name "${_file}" NAME)
  if(_top IN_LIST PAGERPROG_QT_FOLDERS OR _name MATCHES "^qt_")
    set(_may_use_qt TRUE)
  else()
    set(_may_use_qt FALSE)
  endif()
  file(STRINGS "${SOURCE_DIR}/${_file}" _lines)
  set(_number 0)
  foreach(_text IN LISTS _lines)
    math(EXPR _number "${_number} + 1")
    if(_text MATCHES "^[ \t]*#[ \t]*include[ \t]*<(Q[^>]*)>")
      set(_header "${CMAKE_MATCH_1}")
      is_widget_header("${_header}" _widget)
      if(_widget AND NOT _top IN_LIST PAGERPROG_WIDGET_FOLDERS)
        string(APPEND _faults "${_file}:${_number}: ${_from} includes <${_header}>, a widget header outside ui\n")
      elseif(NOT _may_use_qt)
        string(APPEND _faults "${_file}:${_number}: ${_from} includes <${_header}> in a plain C++ file "
                              "(Qt code goes in files named qt_*)\n")
      endif()
      continue()
    endif()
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
  message(NOTICE "Includes against the order of folders (lowest first: ${_order}), or Qt out of its place "
                 "(Qt in ui, cli and qt_* files, widgets in ui only):\n${_faults}")
  message(FATAL_ERROR "check_layers: an include looks up or sideways, or Qt is used out of its place")
endif()
list(LENGTH _sources _count)
message(STATUS "check_layers: ${_count} files, every include looks down, Qt only in ui, cli and qt_* files, "
               "widgets only in ui")
