// The window's program started as a technician starts it, its file options
// given as raw bytes: a name that is not valid UTF-8 is the file written.

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scratch_folder.h"

extern char** environ;

namespace pagerprog {
namespace {

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
    ::closedir(dir);
    return names;
}

// Starts the window on the offscreen platform until it is shown; its exit status.
int run_window(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), PAGERPROG_WINDOW_EXE);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings{"QT_QPA_PLATFORM=offscreen", "PAGERPROG_EXIT_WHEN_SHOWN=1"};
    for (char** e = environ; *e; ++e) settings.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& setting : settings) env.push_back(setting.data());
    env.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, PAGERPROG_WINDOW_EXE, nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(WindowProgram, TraceAndRecordsNamesKeepTheirBytes) {
    ScratchFolder scratch("pagerprog-window-");
    const std::string trace = scratch.path("t\xff.txt");
    // A port that is no board: the start-up search talks to it, and the trace
    // has its lines.
    ASSERT_EQ(run_window({"--trace", trace, "--records", scratch.path("r\xfe"), "--port", "/dev/null"}), 0);
    const std::set<std::string> names = names_in(scratch.folder());
    EXPECT_EQ(names.count("t\xff.txt"), 1u) << "the trace is the file named";
    for (const std::string& name : names)
        EXPECT_EQ(name.find("\xef\xbf\xbd"), std::string::npos) << "no name holds U+FFFD: " << name;
}

}  // namespace
}  // namespace pagerprog
