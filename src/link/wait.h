#pragma once
// A pause that keeps the window alive: it lets events run while it waits.

#include <algorithm>
#include <cstdint>

#include "link/host.h"

namespace pagerprog {

// Returns after at least n milliseconds of `clock`, blocking in the event pump
// rather than spinning. The pump blocks in short slices so a clock that is not
// the wall clock (a test's) is read again often.
inline void wait_ms(Clock& clock, EventPump& pump, std::uint32_t n) {
    constexpr std::uint32_t kSliceMs = 20;
    const std::uint32_t start = clock.now_ms();
    for (std::uint32_t elapsed = 0; elapsed < n; elapsed = clock.now_ms() - start)
        pump.process_events(static_cast<int>(std::min(n - elapsed, kSliceMs)));
}

}  // namespace pagerprog
