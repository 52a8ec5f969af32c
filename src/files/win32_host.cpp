#include "files/host.h"

#include <windows.h>

namespace pagerprog {

std::string host_name() {
    // The DNS name, as gethostname gives it elsewhere (the NetBIOS name is
    // cut to 15 characters and upper case).
    char name[256];
    DWORD size = sizeof name;
    if (!::GetComputerNameExA(ComputerNameDnsHostname, name, &size)) return {};
    return std::string(name, size);
}

std::tm utc_calendar(std::time_t t) {
    std::tm utc{};
    ::gmtime_s(&utc, &t);
    return utc;
}

LocalCalendar local_calendar(std::time_t t) {
    LocalCalendar local;
    ::localtime_s(&local.time, &t);
    // The C library of Windows has no tm_gmtoff, and its strftime writes the
    // zone's name for %z: the offset is the local calendar read as UTC,
    // less the moment itself.
    std::tm as_utc = local.time;
    local.offset_seconds = static_cast<long>(::_mkgmtime(&as_utc) - t);
    return local;
}

std::string process_started(int pid) {
    // The creation time counts from 1601 in 100 ns steps, the same on every
    // boot: no later process and no other machine's has it with this number.
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return {};
    FILETIME created{}, ended{}, kernel{}, user{};
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    const bool known = ::GetProcessTimes(process, &created, &ended, &kernel, &user) != 0;
    ::CloseHandle(process);
    if (!running || !known) return {};
    const unsigned long long ticks =
        (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return std::to_string(ticks);
}

}  // namespace pagerprog
