#include "files/removed_on_signal.h"

#include "files/signal_handlers.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace pagerprog {

namespace {

// A fixed table, because the handler may only touch memory that needs no
// allocation and no lock. Threads (a gang's boards saving backups) claim a
// slot with one atomic exchange; a slot's path is written only by the thread
// that claimed it and is read by the handler only once it is marked full.
enum SlotState : int { kFree, kClaimed, kFull };
struct Slot {
    std::array<char, 4096> path{};
    std::atomic<int> state{kFree};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
std::array<Slot, 8> g_slots;

}  // namespace

// Only async-signal-safe calls: unlink, rmdir, raise; errno is left as the
// interrupted code had it.
void remove_and_end(int signal) {
    const int saved_errno = errno;
    for (const Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) != kFull) continue;
        if (::unlink(slot.path.data()) != 0) ::rmdir(slot.path.data());
    }
    // The default action is back (see install_ending_handler); it runs now.
    errno = saved_errno;
    ::raise(signal);
}

RemovedOnSignal::RemovedOnSignal(const std::string& path) : slot_(-1) {
    if (path.size() >= Slot{}.path.size()) return;
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        Slot& slot = g_slots[i];
        int free = kFree;
        if (!slot.state.compare_exchange_strong(free, kClaimed, std::memory_order_acq_rel)) continue;
        std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
        slot.state.store(kFull, std::memory_order_release);
        slot_ = static_cast<int>(i);
        return;
    }
}

RemovedOnSignal::~RemovedOnSignal() {
    if (slot_ >= 0) g_slots[static_cast<std::size_t>(slot_)].state.store(kFree, std::memory_order_release);
}

void remove_registered_on_signals() { install_ending_handler(remove_and_end); }

}  // namespace pagerprog
