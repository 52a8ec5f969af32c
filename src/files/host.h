#pragma once
// What the program asks of the machine it runs on beyond its files: its
// name, its clock's calendar and when a process started. Each system answers in its own file
// (posix_host.cpp, win32_host.cpp).

#include <ctime>
#include <string>

namespace pagerprog {

// The machine's name on the network; empty when it has none.
std::string host_name();

// `t` as the calendar's date and time in UTC.
std::tm utc_calendar(std::time_t t);

// `t` as the date and time of the local time zone, and that zone's offset
// from UTC then, in seconds east of Greenwich.
struct LocalCalendar {
    std::tm time{};
    long offset_seconds = 0;
};
LocalCalendar local_calendar(std::time_t t);

// When process `pid` of this machine started, as a text that only that
// process has: a later process given the same number, on this boot or
// another, or a process of another machine has another one. Empty when no
// process has that number (or the system does not say).
std::string process_started(int pid);

}  // namespace pagerprog
