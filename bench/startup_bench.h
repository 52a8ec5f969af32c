#pragma once
// From process start to the main window on screen, and the memory it takes.
//
// The program is started offscreen with PAGERPROG_EXIT_WHEN_SHOWN=1, which
// asks it to print a line beginning with "shown" once its main window has
// been shown, and to quit. Where it may (as root), the bench hides the
// machine's serial ports from it, so the start-up finds none to search.

#include <optional>
#include <string>

namespace pagerprog::bench {

// The calibration of the parallel-port delay that every start-up runs.
constexpr double kCalibrationMs = 200;

struct StartUp {
    double shown_ms = 0;  // from process start, calibration included
    double peak_rss_mb = 0;
    // Whether the program ran without seeing this machine's serial ports.
    bool serial_ports_hidden = false;
};

// `runs` start-ups of `program`, whose folder must hold no default.tbl; the
// median time and the largest peak. Nothing, with the reason in `why_not`,
// when the program does not say it was shown.
std::optional<StartUp> measure_startup(const std::string& program, int runs, std::string& why_not);

}  // namespace pagerprog::bench
