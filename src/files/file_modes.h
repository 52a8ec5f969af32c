#pragma once
// The kind and permission bits of FileStatus::mode are the system's st_mode
// bits. MinGW's <sys/stat.h> leaves out what Windows has no files of
// (sockets, symbolic links, the sticky bit): they get POSIX's values here, so
// that the file code reads alike on every system, and the Windows form of the
// system calls never reports them.

#include <sys/stat.h>

#ifndef S_IFSOCK
#define S_IFSOCK 0140000
#endif
#ifndef S_IFLNK
#define S_IFLNK 0120000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m) & S_IFMT) == S_IFLNK)
#endif
#ifndef S_ISVTX
#define S_ISVTX 01000
#endif
