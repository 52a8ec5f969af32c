#include "files/host.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

namespace pagerprog {

std::string host_name() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

std::tm utc_calendar(std::time_t t) {
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    return utc;
}

LocalCalendar local_calendar(std::time_t t) {
    LocalCalendar local;
    ::localtime_r(&t, &local.time);
    local.offset_seconds = local.time.tm_gmtoff;
    return local;
}

namespace {

// The first line of a file of /proc; empty when it cannot be read.
std::string first_line_of(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Field 22 of /proc/PID/stat: when the process started, in clock ticks
// since the machine booted. The process's name (field 2) is in parentheses
// and may hold spaces and parentheses itself, so the fields are counted from
// the last ')'.
std::string start_ticks(int pid) {
    const std::string stat = first_line_of("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return {};
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number)
        if (!(fields >> field)) return {};
    return field;
}

}  // namespace

std::string process_started(int pid) {
    if (pid <= 0) return {};
    const std::string ticks = start_ticks(pid);
    // The boot's own identifier rather than the boot time, which moves
    // whenever the clock is set: ticks since boot name a process only
    // together with the boot they count from.
    const std::string boot = first_line_of("/proc/sys/kernel/random/boot_id");
    if (ticks.empty() || boot.empty()) return {};
    return boot + "/" + ticks;
}

}  // namespace pagerprog
