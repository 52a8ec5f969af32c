#include "startup_bench.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pagerprog::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kGiveUpAfter = std::chrono::seconds(20);

std::vector<std::string> startup_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("PAGERPROG_EXIT_WHEN_SHOWN="))
            env.emplace_back(entry);
    }
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.emplace_back("PAGERPROG_EXIT_WHEN_SHOWN=1");
    return env;
}

// Reads the program's output until a line starts with "shown"; false at its
// end or when the time is up.
bool wait_for_shown_line(int fd, Clock::time_point give_up) {
    std::string pending;
    char buffer[256];
    while (Clock::now() < give_up) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
        if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            if (std::string_view(pending).substr(0, end).starts_with("shown"))
                return true;
        }
    }
    return false;
}

struct Run {
    bool shown = false;
    double shown_ms = 0;
    double peak_rss_mb = 0;
};

// In the child, before exec: a private view of the file system in which no
// serial port is listed (this machine may have one the start-up would search).
// Only system calls here; the parent may run threads.
bool hide_serial_ports() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/sys/class/tty", "tmpfs", MS_RDONLY, nullptr) == 0;
}

// The peak resident memory of the running program alone. (What wait4()
// reports also counts the pages the child shared with this process before
// its exec.)
std::optional<double> peak_resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6));
    }
    return std::nullopt;
}

// Waits for the child to end by itself for a while, then ends it.
rusage reap(pid_t pid) {
    rusage usage{};
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (::wait4(pid, &status, WNOHANG, &usage) == pid)
            return usage;
        ::usleep(50'000);
    }
    ::kill(pid, SIGKILL);
    ::wait4(pid, &status, 0, &usage);
    return usage;
}

Run start_once(const std::string& program, bool& ports_hidden) {
    int out[2];
    int hidden[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(hidden, O_CLOEXEC) != 0)
        return {};
    std::vector<std::string> env = startup_environment();
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program_arg = program;
    char* argv[] = {program_arg.data(), nullptr};

    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const char hid = hide_serial_ports() ? 1 : 0;
        [[maybe_unused]] const ssize_t told = ::write(hidden[1], &hid, 1);
        ::dup2(out[1], STDOUT_FILENO);
        // The program's own chatter (platform plugin notes) is not a figure.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execve(program_arg.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(hidden[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(hidden[0]);
        return {};
    }
    char hid = 0;
    ports_hidden = ::read(hidden[0], &hid, 1) == 1 && hid == 1;
    ::close(hidden[0]);
    Run run;
    run.shown = wait_for_shown_line(out[0], t0 + kGiveUpAfter);
    run.shown_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const std::optional<double> peak_kib = peak_resident_kib(pid);
    if (!run.shown)
        ::kill(pid, SIGKILL);
    ::close(out[0]);
    const rusage usage = reap(pid);
    run.peak_rss_mb = peak_kib.value_or(static_cast<double>(usage.ru_maxrss)) / 1024.0;
    return run;
}

}  // namespace

std::optional<StartUp> measure_startup(const std::string& program, int runs, std::string& why_not) {
    const auto beside = std::filesystem::path(program).parent_path() / "default.tbl";
    if (std::filesystem::exists(beside)) {
        why_not = beside.string() + " exists";
        return std::nullopt;
    }
    std::vector<double> times;
    StartUp result;
    for (int i = 0; i < runs; ++i) {
        const Run run = start_once(program, result.serial_ports_hidden);
        if (!run.shown) {
            why_not = program + " did not report its main window shown (PAGERPROG_EXIT_WHEN_SHOWN)";
            return std::nullopt;
        }
        times.push_back(run.shown_ms);
        result.peak_rss_mb = std::max(result.peak_rss_mb, run.peak_rss_mb);
    }
    std::sort(times.begin(), times.end());
    result.shown_ms = times[times.size() / 2];
    return result;
}

}  // namespace pagerprog::bench
