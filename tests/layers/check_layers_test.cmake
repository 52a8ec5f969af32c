# The layering check, run on a small tree with one include of every kind it
# must refuse and includes it must let pass.
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURE=<tree> -P check_layers_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECK}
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
    "widgets/knob.h: folder 'widgets' has no place in the order of folders")
foreach(line IN LISTS refused)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not named: \"${line}\" in:\n${out}")
  endif()
endforeach()
# Includes from the same folder or from below are never named.
foreach(allowed "pixel.h:2" "port.h:2" "port.h:3" "main.cpp:1" "log.cpp:1")
  string(FIND "${out}" "${allowed}:" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "an include that looks down was refused (${allowed}):\n${out}")
  endif()
endforeach()
message(STATUS "all five upward includes named, nothing else")
