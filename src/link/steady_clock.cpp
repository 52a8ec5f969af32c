#include "link/steady_clock.h"

#include <chrono>

namespace pagerprog {

std::uint32_t SteadyClock::now_ms() {
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

}  // namespace pagerprog
