#pragma once
// The millisecond clock of the time-outs: monotonic, so a change of the
// wall-clock time never cuts a wait short or stretches it.

#include "link/host.h"

namespace pagerprog {

class SteadyClock final : public Clock {
public:
    std::uint32_t now_ms() override;
};

}  // namespace pagerprog
