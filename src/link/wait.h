#pragma once
// A pause that keeps the window alive: it lets events run while it waits.

#include <cstdint>

#include "link/host.h"

namespace pagerprog {

// Returns after at least n milliseconds of `clock`, blocking in the event pump
// for the time that remains rather than spinning.
inline void wait_ms(Clock& clock, EventPump& pump, std::uint32_t n) {
    const std::uint32_t start = clock.now_ms();
    for (std::uint32_t elapsed = 0; elapsed < n; elapsed = clock.now_ms() - start)
        pump.process_events(static_cast<int>(n - elapsed));
}

}  // namespace pagerprog
