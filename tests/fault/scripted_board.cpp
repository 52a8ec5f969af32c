#include "scripted_board.h"

#include "boardsim/frame_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace pagerprog::fault {

namespace {

// Most bytes offered to the line in one turn of a flood.
constexpr std::size_t kFloodPerTurn = 256 * 1024;

std::string unique_link_path() {
    static std::atomic<int> count{0};
    const auto dir = std::filesystem::temp_directory_path();
    return (dir / ("pagerprog-fault-" + std::to_string(::getpid()) + "-" + std::to_string(++count))).string();
}


}  // namespace

ScriptedBoard::ScriptedBoard() : link_path_(unique_link_path()) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    std::array<char, 128> name{};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name.data(), name.size()) != 0)
        throw std::runtime_error("no pseudo-terminal");
    termios tio{};
    ::tcgetattr(master_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master_, TCSANOW, &tio);
    held_ = ::open(name.data(), O_RDWR | O_NOCTTY);
    if (held_ < 0 || ::symlink(name.data(), link_path_.c_str()) != 0)
        throw std::runtime_error("pseudo-terminal cannot be named");
}

ScriptedBoard::~ScriptedBoard() { hang_up(); }

void ScriptedBoard::hang_up() {
    if (master_ < 0)
        return;
    ::unlink(link_path_.c_str());
    ::close(held_);
    ::close(master_);
    master_ = held_ = -1;
}

void ScriptedBoard::stop_flood() {
    flooding_ = false;
    flood_pattern_.clear();
}

void ScriptedBoard::turn(std::uint32_t now_ms) {
    if (master_ < 0)
        return;
    take_requests(now_ms);
    run_due_steps(now_ms);
    if (master_ >= 0 && flooding_)
        flood_line();
}

void ScriptedBoard::take_requests(std::uint32_t now_ms) {
    std::array<std::uint8_t, 512> buffer{};
    for (ssize_t n; (n = ::read(master_, buffer.data(), buffer.size())) > 0;)
        input_.insert(input_.end(), buffer.begin(), buffer.begin() + n);
    while (const std::optional<Frame> request = next_frame(input_)) {
        requests_.push_back(*request);
        flooding_ = !flood_pattern_.empty();
        if (!script_)
            continue;
        for (Step& step : script_(*request))
            due_.push_back({now_ms + step.after_ms, std::move(step)});
    }
}

void ScriptedBoard::run_due_steps(std::uint32_t now_ms) {
    // Differences, not plain comparisons, so a wrap of the clock is no matter.
    const auto overdue = [now_ms](const Due& d) { return static_cast<std::int32_t>(now_ms - d.at_ms); };
    std::stable_sort(due_.begin(), due_.end(), [&](const Due& a, const Due& b) { return overdue(a) > overdue(b); });
    while (!due_.empty() && overdue(due_.front()) >= 0) {
        const Step step = std::move(due_.front().step);
        due_.erase(due_.begin());
        if (!step.bytes.empty())
            [[maybe_unused]] const ssize_t written = ::write(master_, step.bytes.data(), step.bytes.size());
        if (step.hang_up) {
            hang_up();
            return;
        }
    }
}

void ScriptedBoard::flood_line() {
    std::vector<std::uint8_t> chunk;
    while (chunk.size() < 4096)
        chunk.insert(chunk.end(), flood_pattern_.begin(), flood_pattern_.end());
    for (std::size_t offered = 0; offered < kFloodPerTurn; offered += chunk.size()) {
        const ssize_t n = ::write(master_, chunk.data(), chunk.size());
        if (n <= 0)
            return;  // the line is full for now
        flooded_ += static_cast<std::size_t>(n);
    }
}

void BoardPump::process_events(int) {
    clock_.now += step_ms;
    board_.turn(clock_.now);
    qt_.process_events(0);
    if (port_.is_open())
        most_waiting = std::max(most_waiting, port_.bytes_waiting());
}

}  // namespace pagerprog::fault
