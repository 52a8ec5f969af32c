// pagerprog-cli: the pager programmer on the command line, sharing every rule
// of the window: show, compare and edit table files; read, write and verify a
// pager.
#include <QCoreApplication>
#include <QGuiApplication>

#include <unistd.h>

#include <exception>
#include <iostream>
#include <memory>
#include <string_view>

#include "cli/cli_app.h"
#include "cli/exit_status.h"
#include "cli/graceful_stop.h"
#include "files/removed_on_signal.h"

namespace {

// Labels and the hand-over sheet are set in fonts, which only a graphical
// application has; it draws off screen, so no display is needed. Every other
// command starts without one.
std::unique_ptr<QCoreApplication> application(int& argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command != "labels" && command != "handover") return std::make_unique<QCoreApplication>(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app = application(argc, argv);
    // Ctrl-C or a kill takes the command's temporary folder and files away.
    pagerprog::remove_registered_on_signals();
    pagerprog::cli::Console console(std::cout, std::cerr, std::cin, isatty(STDERR_FILENO) == 1,
                                    isatty(STDIN_FILENO) == 1);
    try {
        const int status = pagerprog::cli::run_cli(pagerprog::cli::command_line_arguments(argc, argv), console);
        // A series stopped by Ctrl-C has settled its pagers; now it ends as the
        // signal would have ended it, temporary files taken away.
        pagerprog::cli::GracefulStop::end_as_signalled();
        return status;
    } catch (const std::exception& error) {
        console.complaint(error.what());
        return pagerprog::cli::exit_code(pagerprog::cli::ExitStatus::Failed);
    }
}
