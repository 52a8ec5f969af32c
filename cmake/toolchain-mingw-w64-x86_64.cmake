# 64-bit Windows with MinGW-w64, the compiler with POSIX threads (std::thread
# and std::mutex need them).
# - On Linux it cross-builds the core (scripts/windows): the Debian compilers
#   x86_64-w64-mingw32-*-posix, libraries and headers from the MinGW tree
#   only, and Wine to run what was built.
# - On a Windows machine it picks the MinGW compilers on PATH (the ones that
#   come with an official Qt for MinGW) for an ordinary native build.
set(_mingw x86_64-w64-mingw32)

if(CMAKE_HOST_WIN32)
  find_program(CMAKE_C_COMPILER NAMES gcc ${_mingw}-gcc REQUIRED)
  find_program(CMAKE_CXX_COMPILER NAMES g++ ${_mingw}-g++ REQUIRED)
  find_program(CMAKE_RC_COMPILER NAMES windres ${_mingw}-windres)
  return()
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
find_program(CMAKE_C_COMPILER NAMES ${_mingw}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_mingw}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-time and the thread library go into each program (and
# DLL), so it runs under Wine or on a Windows machine without MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# ctest runs the cross-built programs through Wine.
find_program(PAGERPROG_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PAGERPROG_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PAGERPROG_WINE})
endif()
