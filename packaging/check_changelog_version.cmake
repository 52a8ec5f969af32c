# The Debian changelog's newest entry names the version the build makes, so
# that the package's changelog and its programs' --version answers never
# disagree.
#   cmake -DCHANGELOG=<changelog> -DVERSION=<x.y> -P check_changelog_version.cmake
cmake_minimum_required(VERSION 3.22)

file(STRINGS "${CHANGELOG}" entries REGEX "^[a-z0-9][a-z0-9.+-]* \\(")
if(NOT entries)
  message(FATAL_ERROR "${CHANGELOG}: no entry of the form \"pagerprog (VERSION) DIST; urgency=...\"")
endif()
list(GET entries 0 newest)
string(REGEX MATCH "\\(([^)]+)\\)" _ "${newest}")
set(debian_version "${CMAKE_MATCH_1}")
# Debian's full version: [epoch:]upstream[-revision]; the programs carry the
# upstream part.
string(REGEX REPLACE "^[0-9]+:" "" upstream "${debian_version}")
string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
if(NOT upstream STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} names version ${upstream} in its newest entry, the build makes ${VERSION}: "
                      "add an entry for ${VERSION} (or change project() in CMakeLists.txt)")
endif()
message(STATUS "${CHANGELOG}: newest entry ${debian_version}, the build's version")
