// A real serial line hands the board a request a few bytes at a time. The
// simulated board must put the pieces together, also when the header itself
// is split.

#include "boardsim/usb_board_sim.h"
#include "link/usb/board_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace pagerprog {
namespace {

using namespace std::chrono_literals;

class RawPort {
public:
    explicit RawPort(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    ~RawPort() { ::close(fd_); }
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    bool ok() const { return fd_ >= 0; }
    void send(std::uint8_t byte) { ASSERT_EQ(::write(fd_, &byte, 1), 1); }
    // Up to `count` bytes, waiting at most two seconds for them.
    Frame receive(std::size_t count) {
        Frame got;
        const auto give_up = std::chrono::steady_clock::now() + 2s;
        while (got.size() < count && std::chrono::steady_clock::now() < give_up) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            std::uint8_t buffer[64];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0)
                got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

private:
    int fd_;
};

TEST(SlowLine, RequestArrivingAByteAtATimeIsAnswered) {
    const auto board = UsbBoardSim::on_new_pty({});
    RawPort port(board->port_path());
    ASSERT_TRUE(port.ok());

    // Each byte on its own, taken in by the board before the next one comes.
    for (const std::uint8_t byte : board_query()) {
        port.send(byte);
        std::this_thread::sleep_for(2ms);
        for (int i = 0; i < 200 && !board->quiet(); ++i)
            std::this_thread::sleep_for(1ms);
    }

    const Frame reply = port.receive(17);
    ASSERT_EQ(reply.size(), 17u);
    EXPECT_TRUE(std::equal(board_query_reply().begin(), board_query_reply().end(), reply.begin()));
    EXPECT_TRUE(frame_checksum_ok(reply));
    EXPECT_EQ(board->received_frames(), std::vector<Frame>{board_query()});
}

}  // namespace
}  // namespace pagerprog
