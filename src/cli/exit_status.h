#pragma once
// What the command line's exit status tells a script.

namespace pagerprog::cli {

enum class ExitStatus : int {
    Success = 0,
    Refused = 1,  // a verify mismatch, an entry refused, or two images that differ
    Usage = 2,    // the command line itself is wrong
    Failed = 3,   // no board, a transfer that failed, or a file that cannot be read or written
    Interrupted = 130,  // Ctrl-C: the shell's own code for a program ended by SIGINT
};

constexpr int exit_code(ExitStatus status) { return static_cast<int>(status); }

}  // namespace pagerprog::cli
