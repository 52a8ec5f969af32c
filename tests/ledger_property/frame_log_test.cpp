// The simulated board's frame log, by which the whole-run test judges which
// capcodes every pager holds: its reading of the capcode fields pinned with
// the bytes of the pager's memory map, and a write frame built here byte by
// byte (not by the programmer's frame code) showing up as one line once the
// board has answered it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "boardsim/frame_log.h"
#include "boardsim/usb_board_sim.h"

namespace pagerprog::test {
namespace {

using Memory = std::array<std::uint8_t, 76>;

struct CapcodeCase {
    std::array<std::uint8_t, 3> bytes;
    std::int32_t value;
    bool enabled;
};

TEST(FrameLog, ReadsCapcodesAsThePagerStoresThem) {
    const CapcodeCase cases[] = {
        {{0x80, 0x04, 0xD2}, 1234, true},        {{0x1F, 0xFF, 0xFF}, 2097151, false},
        {{0x9F, 0xFF, 0xFF}, 2097151, true},     {{0x92, 0xD6, 0x87}, 1234567, true},
        {{0xFF, 0xFF, 0xFF}, 8388607, true},     {{0x00, 0x00, 0x00}, 0, false},
    };
    for (int k = 0; k < 4; ++k) {
        for (const CapcodeCase& c : cases) {
            Memory pager{};
            pager.fill(0x55);
            for (int i = 0; i < 3; ++i) pager[static_cast<std::size_t>(0x08 + 4 * k + i)] = c.bytes[static_cast<std::size_t>(i)];
            const StoredCapcode read = stored_capcode(pager, k);
            EXPECT_EQ(read.value, c.value) << "capcode " << k + 1;
            EXPECT_EQ(read.enabled, c.enabled) << "capcode " << k + 1;
        }
    }
}

// A whole-image write request as the board's protocol lays it out.
std::vector<std::uint8_t> write_request(const Memory& image) {
    std::vector<std::uint8_t> frame{'T', 'e', 's', 's', 'a', 'l', 'o', 'r', 'a', 'n', 'A', 'S', 0x4E, 0x00, 0x00};
    frame.insert(frame.end(), image.begin(), image.end());
    unsigned sum = 0;
    for (std::size_t i = 10; i < frame.size(); ++i) sum += frame[i];
    frame.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return frame;
}

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

class BoardWithLog : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pagerprog-framelog-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        log_ = dir_ + "/frames";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::unique_ptr<UsbBoardSim> board(UsbBoardFault fault) {
        UsbBoardSimOptions options;
        options.programming_ms = 0;
        options.fault = fault;
        options.pager.bytes().fill(0xAA);
        options.link_path = dir_ + "/board";
        options.frame_log_path = log_;
        return UsbBoardSim::on_new_pty(options);
    }

    // Sends a write of `image` and waits until `lines` lines are logged.
    void write_and_wait(const UsbBoardSim& sim, const Memory& image, std::size_t lines) {
        const int fd = ::open(sim.port_path().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        const auto frame = write_request(image);
        ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lines_of(log_).size() < lines && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(fd);
    }

    std::string dir_;
    std::string log_;
};

Memory image_with_capcodes() {
    Memory image{};
    image.fill(0x11);
    const std::array<std::uint8_t, 12> capcodes{0x80, 0x04, 0xD2, 0x00, 0x12, 0xD6, 0x87, 0x00, 0x9F, 0xFF, 0xFF, 0x00};
    std::copy(capcodes.begin(), capcodes.end(), image.begin() + 0x08);
    return image;
}

TEST_F(BoardWithLog, LogsEachStoredWriteWithTheCapcodesAndBytesThePagerNowHolds) {
    const auto sim = board(UsbBoardFault::None);
    write_and_wait(*sim, image_with_capcodes(), 2);
    const std::string port = dir_ + "/board";
    std::string hex;
    for (const std::uint8_t b : image_with_capcodes()) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    EXPECT_EQ(lines_of(log_), (std::vector<std::string>{
                                  port + " start fault=none",
                                  port + " write fault=none capcodes=1234,1234567,2097151,1118481 enabled=1010 image=" + hex,
                              }));
}

TEST_F(BoardWithLog, NamesTheFaultOfABoardThatStoredButAnsweredWrongly) {
    const auto sim = board(UsbBoardFault::WrongAck);
    write_and_wait(*sim, image_with_capcodes(), 2);
    const auto lines = lines_of(log_);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], dir_ + "/board start fault=wrong-ack");
    EXPECT_EQ(lines[1].rfind(dir_ + "/board write fault=wrong-ack capcodes=1234,", 0), 0u) << lines[1];
}

TEST_F(BoardWithLog, ANewPagerStartsFromTheBoardsFirstMemory) {
    const auto sim = board(UsbBoardFault::None);
    write_and_wait(*sim, image_with_capcodes(), 2);
    sim->attach_new_pager();
    Memory first;
    first.fill(0xAA);
    EXPECT_EQ(sim->pager().bytes(), first);
    const auto lines = lines_of(log_);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], dir_ + "/board attach");
}

}  // namespace
}  // namespace pagerprog::test
