#pragma once
// The signals that end the program, each system's own: the handler runs once
// per signal and finds the default action put back, so raising the signal
// again ends the program as the signal would have.

namespace pagerprog {

void install_ending_handler(void (*handler)(int signal));

// Removes the registered paths and ends the program (removed_on_signal.cpp).
void remove_and_end(int signal);

}  // namespace pagerprog
