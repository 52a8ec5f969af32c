#pragma once
// Temporary files and folders that an interrupted program takes away with it.
// A path is registered for as long as its guard lives; once
// remove_registered_on_signals() has run, the signals that end the program
// (SIGINT, SIGTERM and SIGHUP; on Windows SIGINT, SIGBREAK and SIGTERM) remove
// every registered path and then end the program as the signal would have.

#include <string>

namespace pagerprog {

class RemovedOnSignal {
public:
    explicit RemovedOnSignal(const std::string& path);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

private:
    int slot_;  // -1 when the table was full or the path too long
};

void remove_registered_on_signals();

}  // namespace pagerprog
