#pragma once
// Ctrl-C during a write series or a gang round: the pagers being written are
// finished and settled in the ledger before the command stops, so none is
// left with a capcode the ledger does not know the fate of. A second Ctrl-C
// (or SIGTERM while stopping) ends the program at once, as it would without
// this: the reservations of the pagers in the middle stay unsettled.

namespace pagerprog::cli {

class GracefulStop {
public:
    GracefulStop();
    ~GracefulStop();
    GracefulStop(const GracefulStop&) = delete;
    GracefulStop& operator=(const GracefulStop&) = delete;

    // Whether Ctrl-C has asked the command to stop.
    static bool requested();
    // After a stop was asked for and the command has finished: raises the
    // signal again, so the program ends as that signal ends it (the shell's
    // code 130 for Ctrl-C). Nothing when no signal came.
    static void end_as_signalled();
};

}  // namespace pagerprog::cli
