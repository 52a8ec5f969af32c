# Installs a build into a scratch prefix and checks that everything lands
# where a Linux user expects it and that the installed command line runs.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DVERSION=<x.y> -P check_install.cmake
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(status)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(path bin/pagerprog bin/pagerprog-cli bin/pagerprog-boardsim
             share/applications/pagerprog.desktop share/icons/hicolor/scalable/apps/pagerprog.svg
             share/man/man1/pagerprog.1.gz share/man/man1/pagerprog-cli.1.gz share/man/man1/pagerprog-boardsim.1.gz
             share/doc/pagerprog/copyright share/doc/pagerprog/changelog.gz)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(STRINGS "${PREFIX}/share/applications/pagerprog.desktop" entry)
foreach(line "Exec=pagerprog" "Icon=pagerprog" "Type=Application")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

foreach(program pagerprog-cli pagerprog-boardsim)
  execute_process(COMMAND "${PREFIX}/bin/${program}" --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
  if(status OR NOT version STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "the installed ${program} --version answered ${status}: ${version}")
  endif()
endforeach()
# The window's --version and --help answer on a machine without a display
# (over ssh, in a script) instead of aborting.
set(no_display "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
execute_process(COMMAND ${no_display} "${PREFIX}/bin/pagerprog" --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(status OR NOT version STREQUAL "pagerprog ${VERSION}\n")
  message(FATAL_ERROR "the installed pagerprog --version answered ${status}: ${version}")
endif()
execute_process(COMMAND ${no_display} "${PREFIX}/bin/pagerprog" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(status OR NOT help MATCHES "Usage: pagerprog" OR NOT help MATCHES "--port")
  message(FATAL_ERROR "the installed pagerprog --help answered ${status}: ${help}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
