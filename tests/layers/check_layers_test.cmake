# The layering check, run on a small tree with one include of every kind it
# must refuse and includes it must let pass. WIDGET_HEADERS stands for the
# widget modules' header folders: it holds QPushButton.
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURE=<tree> -DWIDGET_HEADERS=<folder> -P check_layers_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -DWIDGET_HEADER_DIRS=${WIDGET_HEADERS} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with upward includes:\n${out}")
endif()
set(refused
    "image/pixel.h:3: image includes ui/form1.h, but ui is not below image"
    "link/usb/port.h:4: link/usb includes link/lpt/lpt_lines.h, but link/lpt is not below link/usb"
    "cli/main.cpp:2: cli includes ui/form1.h, but ui is not below cli"
    "records/log.cpp:3: records includes ledger/capcode_ledger.h, but ledger is not below records"
    "widgets/knob.h: folder 'widgets' has no place in the order of folders"
    "paging/tone.cpp:1: paging includes <QString> in a plain C++ file (Qt code goes in files named qt_*)"
    "paging/qt_tone_player.cpp:2: paging includes <QPushButton>, a widget header outside ui"
    "cli/window_opener.cpp:2: cli includes <QtWidgets/QDialog>, a widget header outside ui")
foreach(line IN LISTS refused)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not named: \"${line}\" in:\n${out}")
  endif()
endforeach()
# Includes from the same folder or from below, Qt in a qt_* file or in cli,
# and widgets in ui are never named.
foreach(allowed "pixel.h:2" "port.h:2" "port.h:3" "main.cpp:1" "log.cpp:1" "tone.cpp:2" "qt_tone_player.cpp:1"
                "window_opener.cpp:1" "about.cpp:1" "about.cpp:2")
  string(FIND "${out}" "${allowed}:" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "an include that looks down was refused (${allowed}):\n${out}")
  endif()
endforeach()
message(STATUS "all five upward includes and three misplaced Qt includes named, nothing else")
