#include "files/signal_handlers.h"

#include <csignal>
#include <initializer_list>

namespace pagerprog {

// Ctrl-C, Ctrl-Break and a termination request. The C run-time of Windows
// puts the default action back before it calls a handler.
void install_ending_handler(void (*handler)(int signal)) {
    for (const int signal : {SIGINT, SIGBREAK, SIGTERM}) std::signal(signal, handler);
}

}  // namespace pagerprog
