#pragma once
// A program run as a process of its own, as a technician runs it: its wall
// time, CPU time and peak resident memory, taken by the parent.

#include <string>
#include <vector>

namespace pagerprog::bench {

struct ChildRun {
    int status = -1;
    double seconds = 0;
    double cpu_s = 0;
    double peak_mb = 0;
};

// Runs `arguments` (the program first) to its end; its standard input is
// read from `input` (when not empty) and its output goes to `output` (when
// not empty), else both are the bench's own.
ChildRun run_child(std::vector<std::string> arguments, const std::string& input = {}, const std::string& output = {});

}  // namespace pagerprog::bench
