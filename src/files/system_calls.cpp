#include "files/system_calls.h"

#include <atomic>

namespace pagerprog {

namespace {

// The table a test has put in front; none: the system's own, which each
// system's file gives (native_system_calls). Null to start with, so that the
// table is right even for code that runs before the program's static
// initialisation is done.
std::atomic<const SystemCalls*> g_calls{nullptr};

}  // namespace

const SystemCalls& system_calls() {
    const SystemCalls* replaced = g_calls.load(std::memory_order_acquire);
    return replaced != nullptr ? *replaced : native_system_calls();
}

SystemCallsReplaced::SystemCallsReplaced(const SystemCalls& calls)
    : previous_(g_calls.exchange(&calls, std::memory_order_acq_rel)) {}
SystemCallsReplaced::~SystemCallsReplaced() { g_calls.store(previous_, std::memory_order_release); }

}  // namespace pagerprog
