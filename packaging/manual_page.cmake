# Makes a program's manual page from its own --help and --version, so the page
# never tells a different story from the program. For pagerprog-cli each
# command's --help is added as a section, and the exit statuses the main help
# ends with get a section of their own.
#   cmake -DHELP2MAN=<help2man> -DPROGRAM=<executable> -DNAME=<one line> -DOUTPUT=<page.1.gz>
#         [-DCOMMANDS=show;diff;...] -P manual_page.cmake
cmake_minimum_required(VERSION 3.22)

# The programs may be sanitizer builds, and the window's --help must not look
# for a display.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
set(ENV{QT_QPA_PLATFORM} "offscreen")

set(page "${OUTPUT}.tmp")
set(include "${OUTPUT}.h2m")
get_filename_component(program_name "${PROGRAM}" NAME)
set(see_also)
foreach(page pagerprog pagerprog-cli pagerprog-boardsim)
  if(NOT page STREQUAL program_name)
    list(APPEND see_also "\\fB${page}\\fR(1)")
  endif()
endforeach()
list(JOIN see_also ", " see_also)
file(WRITE "${include}" "[SEE ALSO]\n${see_also}\n")
set(records "The records (production log, backups, verify reports) are kept in \\fI~/.local/share/pagerprog/\\fR "
            "unless \\fB--records\\fR or the variable \\fBPAGERPROG_RECORDS\\fR names a folder.")
if(program_name STREQUAL "pagerprog")
  file(APPEND "${include}" "[FILES]\n"
       "An installed program keeps default.tbl, the table file opened at start, in "
       "\\fI~/.local/share/pagerprog/\\fR, also when run as root; a copy run from a folder of its own keeps it "
       "beside itself where that folder may be written. " ${records} "\n")
elseif(program_name STREQUAL "pagerprog-cli")
  file(APPEND "${include}" "[FILES]\n" ${records} "\n")
endif()

# help2man reads indented text as a paragraph to fill; each command's help is
# kept as the program lays it out.
function(append_help_section title)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(status)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed: ${status}")
  endif()
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  file(APPEND "${include}" ".SS ${title}\n.nf\n${help}.fi\n")
endfunction()

if(COMMANDS)
  file(APPEND "${include}" "[COMMANDS IN DETAIL]\n")
  foreach(command IN LISTS COMMANDS)
    append_help_section("${command}" ${command})
  endforeach()
  execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help)
  if(NOT help MATCHES "Exit status: ([^\n]*)")
    message(FATAL_ERROR "${PROGRAM} --help names no exit status")
  endif()
  file(APPEND "${include}" "[EXIT STATUS]\n${CMAKE_MATCH_1}\n")
endif()

execute_process(COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section=1 "--name=${NAME}"
                        "--include=${include}" "--output=${page}" "${PROGRAM}"
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(status)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}: ${err}")
endif()
# help2man names the page after the file; the package's program is the same.
execute_process(COMMAND gzip -9 -n -c "${page}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "gzip failed on ${page}")
endif()
file(REMOVE "${page}" "${include}")
