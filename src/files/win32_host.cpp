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

}  // namespace pagerprog
