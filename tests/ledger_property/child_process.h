#pragma once
// A program started as a technician's shell starts it: its output to files
// (read at any time, kept after it ended), its input either nothing or a
// terminal of its own that the test types at (so it asks its questions as on
// a bench), signals sent to it by the test, its end taken without blocking.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace pagerprog::test {

class ChildProcess {
public:
    struct Options {
        std::vector<std::string> argv;
        std::string cwd;
        std::string out_path;
        std::string err_path;
        bool terminal_input = false;
    };
    // Starts it; std::runtime_error if it cannot be started.
    explicit ChildProcess(const Options& options);
    // Kills it if it still runs, and takes its end.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) const;
    // Types on its terminal (terminal_input).
    void type(const std::string& text) const;
    // True once it has ended; never blocks.
    bool ended();
    // Blocks until it has ended.
    void wait();
    // "exit 0", "killed by signal 9"; empty while it runs.
    std::string how_it_ended() const;
    std::optional<int> exit_code() const;

    std::string out() const { return contents(out_path_); }
    std::string err() const { return contents(err_path_); }
    static std::string contents(const std::string& path);

private:
    pid_t pid_ = -1;
    int terminal_ = -1;
    int terminal_end_ = -1;
    std::optional<int> status_;
    std::string out_path_;
    std::string err_path_;
};

}  // namespace pagerprog::test
