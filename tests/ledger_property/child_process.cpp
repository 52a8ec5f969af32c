#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace pagerprog::test {

namespace {

std::runtime_error failure(const std::string& what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

// A terminal whose typed lines are not echoed back, so the test never has
// to read what it typed.
std::pair<int, std::string> quiet_terminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw failure("posix_openpt");
    std::array<char, 128> name{};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name.data(), name.size()) != 0) {
        ::close(master);
        throw failure("pseudo-terminal");
    }
    return {master, name.data()};
}

}  // namespace

ChildProcess::ChildProcess(const Options& options) : out_path_(options.out_path), err_path_(options.err_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.terminal_input) {
        auto [master, name] = quiet_terminal();
        terminal_ = master;
        terminal_end_ = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (terminal_end_ >= 0 && ::tcgetattr(terminal_end_, &tio) == 0) {
            tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
            ::tcsetattr(terminal_end_, TCSANOW, &tio);
        }
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, name.c_str(), O_RDWR | O_NOCTTY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    // A group of its own: a signal meant for the test never reaches it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    std::vector<std::string> args = options.argv;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        errno = spawned;
        throw failure(options.argv[0]);
    }
}

ChildProcess::~ChildProcess() {
    if (!ended()) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    if (terminal_ >= 0) ::close(terminal_);
    if (terminal_end_ >= 0) ::close(terminal_end_);
}

void ChildProcess::signal(int number) const {
    if (!status_) ::kill(pid_, number);
}

void ChildProcess::type(const std::string& text) const {
    if (terminal_ >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(terminal_, text.data(), text.size());
    }
}

bool ChildProcess::ended() {
    if (status_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
}

void ChildProcess::wait() {
    int status = 0;
    while (!status_) {
        if (::waitpid(pid_, &status, 0) == pid_)
            status_ = status;
        else if (errno != EINTR)
            return;
    }
}

std::string ChildProcess::how_it_ended() const {
    if (!status_) return {};
    if (WIFEXITED(*status_)) return "exit " + std::to_string(WEXITSTATUS(*status_));
    return "killed by signal " + std::to_string(WTERMSIG(*status_));
}

std::optional<int> ChildProcess::exit_code() const {
    if (status_ && WIFEXITED(*status_)) return WEXITSTATUS(*status_);
    return std::nullopt;
}

std::string ChildProcess::contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace pagerprog::test
