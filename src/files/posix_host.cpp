#include "files/host.h"

#include <unistd.h>

#include <array>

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

}  // namespace pagerprog
