// What another program of the machine sees on Windows (run under Wine): the
// lock of a folder it holds, gone with it when it is killed, and when it
// started. The other program is this test program started again, holding
// a folder's lock until it is killed, as a program taking the production
// log in would be by the Task Manager.

#include "scratch_folder.h"
#include "files/folder_lock.h"
#include "files/host.h"
#include "files/system_calls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include <windows.h>

namespace pagerprog {
namespace {

// Set in the started program's environment: the folder whose lock it holds.
constexpr const char* kHeldFolderVariable = "PAGERPROG_TEST_HOLD_FOLDER_LOCK";

// In the started program: takes the folder's lock, says whether it did on
// its standard output, and then waits to be killed. It runs before the
// program's main, so the started program runs no test.
[[noreturn]] void hold_folder_lock_until_killed(const char* folder) {
    FolderLock lock(folder);
    const bool taken = lock.opening_error().empty() && lock.try_take() == FolderLocking::Taken;
    // Written as it is, without the C run-time's "\r\n" for a line's end.
    const std::string said = taken ? "taken\n" : "not taken\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), said.data(), static_cast<DWORD>(said.size()), &written, nullptr);
    if (!taken) std::exit(2);
    for (;;) Sleep(INFINITE);
}

[[maybe_unused]] const bool kHoldsAFolderLock = [] {
    if (const char* folder = std::getenv(kHeldFolderVariable)) hold_folder_lock_until_killed(folder);
    return false;
}();

// This test program started again to hold `folder`'s lock; killed at the
// latest when the object goes. Its process handle is kept until then, so
// its number names no other process meanwhile.
class LockHoldingProgram {
public:
    explicit LockHoldingProgram(const std::string& folder) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE output = nullptr;
        HANDLE child_output = nullptr;
        if (!CreatePipe(&output, &child_output, &inherited, 0)) return;
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
        char program[MAX_PATH];
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        std::string command = std::string("\"") + program + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = child_output;
        startup.hStdError = child_output;
        SetEnvironmentVariableA(kHeldFolderVariable, folder.c_str());
        const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                            &startup, &process_);
        SetEnvironmentVariableA(kHeldFolderVariable, nullptr);
        CloseHandle(child_output);
        if (started) said_ = first_line(output);
        CloseHandle(output);
    }
    ~LockHoldingProgram() {
        kill();
        if (process_.hProcess != nullptr) {
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    LockHoldingProgram(const LockHoldingProgram&) = delete;
    LockHoldingProgram& operator=(const LockHoldingProgram&) = delete;

    // "taken" once it holds the lock.
    const std::string& said() const { return said_; }
    int pid() const { return static_cast<int>(process_.dwProcessId); }
    // Ends it as the Task Manager does: no code of its own runs.
    void kill() {
        if (process_.hProcess == nullptr || killed_) return;
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, INFINITE);
        killed_ = true;
    }

private:
    static std::string first_line(HANDLE output) {
        std::string line;
        char c = 0;
        DWORD got = 0;
        while (ReadFile(output, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
        return line;
    }

    PROCESS_INFORMATION process_{};
    std::string said_;
    bool killed_ = false;
};

class Scratch : public ScratchFolder {
public:
    Scratch() : ScratchFolder("pagerprog-win32-program-") {}
};

TEST(Win32FolderLock, GoesWithAHolderThatIsKilled) {
    Scratch scratch;
    LockHoldingProgram holder(scratch.folder());
    ASSERT_EQ(holder.said(), "taken");
    FolderLock waiting(scratch.folder());
    ASSERT_EQ(waiting.opening_error(), "");
    EXPECT_EQ(waiting.try_take(), FolderLocking::HeldElsewhere);
    holder.kill();
    EXPECT_EQ(waiting.try_take(), FolderLocking::Taken);
    EXPECT_EQ(scratch.entries(), (std::set<std::string>{kFolderLockFileName})) << "the lock's file stays";
}

// The lock's file is found, not made again, by every later lock, and a file
// of that name holds nothing the lock writes.
TEST(Win32FolderLock, ItsFileStaysEmptyAndIsOpenedByEveryLock) {
    Scratch scratch;
    {
        FolderLock first(scratch.folder());
        ASSERT_EQ(first.try_take(), FolderLocking::Taken);
    }
    FolderLock later(scratch.folder());
    EXPECT_EQ(later.try_take(), FolderLocking::Taken);
    EXPECT_EQ(scratch.read(kFolderLockFileName), "");
    EXPECT_EQ(scratch.entries(), (std::set<std::string>{kFolderLockFileName}));
}

// The 100 ns steps since 1601 of this moment, as GetProcessTimes counts.
unsigned long long now_ticks() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// When a process started, as the ledger keeps it for a reservation's
// owner: the same on every asking while it runs, another for a later
// process, nothing once it has ended.
TEST(Win32ProcessStarted, IsThatProcessesOwnUntilItEnds) {
    const std::string mine = process_started(process_number());
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine.find_first_not_of("0123456789"), std::string::npos) << mine;
    EXPECT_EQ(process_started(process_number()), mine);
    EXPECT_LE(std::stoull(mine), now_ticks());
    Scratch scratch;
    LockHoldingProgram other(scratch.folder());
    ASSERT_EQ(other.said(), "taken");
    const std::string theirs = process_started(other.pid());
    ASSERT_FALSE(theirs.empty());
    EXPECT_GT(std::stoull(theirs), std::stoull(mine)) << "started later";
    EXPECT_EQ(process_started(other.pid()), theirs);
    other.kill();
    EXPECT_EQ(process_started(other.pid()), "") << "ended, though its number names no other process yet";
    EXPECT_EQ(native_system_calls().process_alive(other.pid()), 0);
}

}  // namespace
}  // namespace pagerprog
