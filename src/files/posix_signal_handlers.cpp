/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP; SA_RESETHAND restores the default action
 * once it runs, so a repeated signal ends the program.
 */
#include "files/signal_handlers.h"

#include <csignal>
#include <initializer_list>

namespace pagerprog {

// Ctrl-C, a kill, a closed terminal.
void install_ending_handler(void (*handler)(int signal)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESETHAND;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace pagerprog
