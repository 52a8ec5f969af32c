// pagerprog-boardsim: a simulated USB programming board for bench work
// without hardware. It serves a new pseudo-terminal (or a given device) until
// interrupted; start the programmer with --port and the printed path.

#include "model/start_up_image.h"
#include "usb_board_sim.h"
#include "version/version.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace {

using pagerprog::UsbBoardSimOptions;

struct Arguments {
    UsbBoardSimOptions options;
    std::string device;
};

// The first 76 bytes of a table file; false if it cannot be read.
bool load_pager(const char* path, pagerprog::PagerImage& pager) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    char bytes[pagerprog::kImageSize] = {};
    file.read(bytes, sizeof bytes);
    for (std::streamsize i = 0; i < file.gcount(); ++i) pager[static_cast<int>(i)] = static_cast<std::uint8_t>(bytes[i]);
    return true;
}

void print_usage(std::ostream& out) {
    out << "usage: pagerprog-boardsim [--device PATH] [--link PATH] [--baud-timing] [--programming-ms N]\n"
           "                          [--pager FILE] [--fault NAME] [--frame-log FILE]\n"
           "  --device PATH       serve this serial device instead of a new pseudo-terminal\n"
           "  --link PATH         make the board's port reachable under PATH too (a symbolic link;\n"
           "                      a stale one from an earlier run is replaced)\n"
           "  --baud-timing       send replies at the pace of a 9600-baud line\n"
           "  --programming-ms N  time the board takes to program the pager (default 100)\n"
           "  --pager FILE        the simulated pager's memory: a table file (default: what\n"
           "                      the programmer's window holds after its start-up)\n"
           "  --frame-log FILE    append a line to FILE for the board's start, for every write it\n"
           "                      stores in the pager (the capcodes it now holds) and for every new\n"
           "                      pager attached (signal SIGUSR1 attaches one: the memory starts over)\n"
           "                      or attached again: when the --link PATH.returning exists (a line\n"
           "                      \"BOARD N HEX\": the pager that was BOARD's Nth, its 76 bytes in\n"
           "                      hexadecimal), SIGUSR1 attaches that pager instead and removes the file\n"
           "  signal SIGUSR2      the programmer that had the port open was killed: its exclusive\n"
           "                      use of the port ends, as a USB adapter's does at its last close\n"
           "  --fault NAME        misbehave:";
    for (const std::string_view name : pagerprog::usb_board_fault_names())
        out << ' ' << name;
    out << '\n';
}

std::optional<int> parse_ms(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Fills `args` from the command line; false after printing what was wrong.
bool parse_arguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--baud-timing") {
            args.options.baud_timing = true;
        } else if (arg == "--device" && has_value) {
            args.device = argv[++i];
        } else if (arg == "--link" && has_value) {
            args.options.link_path = argv[++i];
        } else if (arg == "--programming-ms" && has_value) {
            const auto ms = parse_ms(argv[++i]);
            if (!ms) {
                std::cerr << "pagerprog-boardsim: bad time: " << argv[i] << '\n';
                return false;
            }
            args.options.programming_ms = *ms;
        } else if (arg == "--pager" && has_value) {
            if (!load_pager(argv[++i], args.options.pager)) {
                std::cerr << "pagerprog-boardsim: cannot read " << argv[i] << '\n';
                return false;
            }
        } else if (arg == "--frame-log" && has_value) {
            args.options.frame_log_path = argv[++i];
        } else if (arg == "--fault" && has_value) {
            const auto fault = pagerprog::usb_board_fault_named(argv[++i]);
            if (!fault) {
                std::cerr << "pagerprog-boardsim: unknown fault: " << argv[i] << '\n';
                return false;
            }
            args.options.fault = *fault;
        } else {
            std::cerr << "pagerprog-boardsim: unexpected argument: " << arg << '\n';
            return false;
        }
    }
    return true;
}

// A pager taken off a board earlier, to be attached again.
struct ReturningPager {
    std::string board;
    int pager = 0;
    pagerprog::PagerImage memory;
};

// What PATH.returning names ("BOARD N HEX"), taken away; nothing without it
// or when it cannot be read.
std::optional<ReturningPager> returning_pager(const std::string& link) {
    if (link.empty()) return std::nullopt;
    const std::string path = link + ".returning";
    std::ifstream file(path);
    ReturningPager returning;
    std::string hex;
    if (!(file >> returning.board >> returning.pager >> hex)) return std::nullopt;
    std::remove(path.c_str());
    if (hex.size() != 2 * pagerprog::kImageSize) return std::nullopt;
    for (int i = 0; i < pagerprog::kImageSize; ++i)
        returning.memory[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * static_cast<std::size_t>(i), 2), nullptr, 16));
    return returning;
}

// Runs until a stop signal comes, or until a hang-up fault has pulled the
// plug; a new-pager signal attaches a new pager (or one returning)
// meanwhile, and the signal that a programmer was killed frees the port it held.
void serve_until_stopped(pagerprog::UsbBoardSim& board, const std::string& link, const sigset_t& handled_signals) {
    const timespec check_interval{0, 200'000'000};
    while (!board.hung_up()) {
        const int signal = sigtimedwait(&handled_signals, nullptr, &check_interval);
        const std::optional<ReturningPager> returning = signal == SIGUSR1 ? returning_pager(link) : std::nullopt;
        if (returning)
            board.attach_returned_pager(returning->memory, returning->board, returning->pager);
        else if (signal == SIGUSR1)
            board.attach_new_pager();
        else if (signal == SIGUSR2)
            board.forget_exclusive_use();
        else if (signal >= 0)
            return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        print_usage(std::cout);
        return 0;
    }
    // As the window and the command line answer it.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "pagerprog-boardsim " PAGERPROG_VERSION "\n";
        return 0;
    }
    Arguments args;
    try {
        // The pager holds what a window just started holds, so Read, Write
        // and Verify agree with it at once.
        args.options.pager = pagerprog::start_up_image();
    } catch (const std::exception& e) {
        std::cerr << "pagerprog-boardsim: " << e.what() << '\n';
        return 1;
    }
    if (!parse_arguments(argc, argv, args)) {
        print_usage(std::cerr);
        return 2;
    }

    // Block the stop, new-pager and killed-programmer signals before the board's thread starts,
    // so only the wait below receives them.
    sigset_t handled_signals;
    sigemptyset(&handled_signals);
    sigaddset(&handled_signals, SIGINT);
    sigaddset(&handled_signals, SIGTERM);
    sigaddset(&handled_signals, SIGUSR1);
    sigaddset(&handled_signals, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &handled_signals, nullptr);

    try {
        const auto board = args.device.empty() ? pagerprog::UsbBoardSim::on_new_pty(args.options)
                                               : pagerprog::UsbBoardSim::on_device(args.device, args.options);
        std::cout << board->port_path() << std::endl;
        serve_until_stopped(*board, args.options.link_path, handled_signals);
    } catch (const std::exception& e) {
        std::cerr << "pagerprog-boardsim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
