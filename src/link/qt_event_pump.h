#pragma once
// Lets the Qt event loop run pending events, blocking (not spinning) for up
// to the given time when nothing is pending.

#include "link/host.h"

namespace pagerprog {

class QtEventPump final : public EventPump {
public:
    void process_events(int wait_ms = 0) override;
};

}  // namespace pagerprog
