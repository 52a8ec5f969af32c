#pragma once
// pagerprog-cli's command line: the command, its options, its help.

#include <QStringList>

#include "cli/console.h"

namespace pagerprog::cli {

// Runs the command named by `arguments` (the program's own name first) and
// returns the exit status. Help and version go to standard output; nothing
// here ends the process.
int run_cli(const QStringList& arguments, Console& console);

}  // namespace pagerprog::cli
