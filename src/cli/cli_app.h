#pragma once
// pagerprog-cli's command line: the command, its options, its help.

#include <QStringList>

#include "cli/console.h"

namespace pagerprog::cli {

// The program's arguments as run_cli takes them. On POSIX systems each
// keeps its bytes, valid UTF-8 or not (files/qt_native_file_name.h), where
// QCoreApplication::arguments() would turn a name holding 0xFF into
// another name.
QStringList command_line_arguments(int argc, char** argv);

// Runs the command named by `arguments` (the program's own name first) and
// returns the exit status. Help and version go to standard output; nothing
// here ends the process.
int run_cli(const QStringList& arguments, Console& console);

}  // namespace pagerprog::cli
