#include "cli/graceful_stop.h"

#include <signal.h>

#include <atomic>

namespace pagerprog::cli {

namespace {

std::atomic<bool> stop_requested{false};
std::atomic<int> stopping_signal{0};
struct sigaction earlier_interrupt {};
struct sigaction earlier_terminate {};

extern "C" void ask_to_stop(int signal) {
    if (!stop_requested.exchange(true)) {
        stopping_signal = signal;
        return;
    }
    // The second signal: whatever ended the program before ends it now.
    ::sigaction(SIGINT, &earlier_interrupt, nullptr);
    ::sigaction(SIGTERM, &earlier_terminate, nullptr);
    ::raise(signal);
}

}  // namespace

GracefulStop::GracefulStop() {
    stop_requested = false;
    struct sigaction action {};
    action.sa_handler = ask_to_stop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a prompt waiting for Enter returns at once.
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, &earlier_interrupt);
    ::sigaction(SIGTERM, &action, &earlier_terminate);
}

GracefulStop::~GracefulStop() {
    ::sigaction(SIGINT, &earlier_interrupt, nullptr);
    ::sigaction(SIGTERM, &earlier_terminate, nullptr);
}

bool GracefulStop::requested() { return stop_requested; }

void GracefulStop::end_as_signalled() {
    if (stop_requested) ::raise(stopping_signal);
}

}  // namespace pagerprog::cli
