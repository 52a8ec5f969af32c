// One whole session over the real serial stack on a pseudo-terminal, against
// a board that knows nothing but literal frames: each request it accepts and
// each reply it sends is written out here byte by byte, the checksums summed
// by hand (opcode, length and payload bytes, high byte first). Nothing of the
// product's own frame builder or checksum is used on the board's side.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "link/qt_event_pump.h"
#include "link/steady_clock.h"
#include "link/usb/qt_serial_port.h"
#include "usb_test_support.h"

namespace pagerprog::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const Bytes kHeader{'T', 'e', 's', 's', 'a', 'l', 'o', 'r', 'a', 'n'};
Bytes times(int n, std::uint8_t byte) { return Bytes(static_cast<std::size_t>(n), byte); }

// Board query "5R", length 3, payload 00 00 00: 0x35 + 0x52 + 0x03 = 0x008A.
const Bytes kQuery = kHeader + Bytes{0x35, 0x52, 0x03, 0x00, 0x00, 0x00, 0x00, 0x8A};
// Its answer, two firmware bytes 05 10: 0x35 + 0x52 + 0x02 + 0x05 + 0x10 = 0x009E.
const Bytes kQueryReply = kHeader + Bytes{0x35, 0x52, 0x02, 0x05, 0x10, 0x00, 0x9E};
// Read of the whole image: "AR", 3, address 00 00, count 0x4C: 0x41 + 0x52 + 0x03 + 0x4C = 0x00E2.
const Bytes kReadRequest = kHeader + Bytes{0x41, 0x52, 0x03, 0x00, 0x00, 0x4C, 0x00, 0xE2};
// A pager holding 0x11 everywhere: 0x41 + 0x52 + 0x4C + 76 x 0x11 (0x050C) = 0x05EB.
const Bytes kReadReply = kHeader + Bytes{0x41, 0x52, 0x4C} + times(76, 0x11) + Bytes{0x05, 0xEB};
// Writing 0x22 everywhere: "AS", 0x4E, address 00 00, the bytes:
// 0x41 + 0x53 + 0x4E + 76 x 0x22 (0x0A18) = 0x0AFA.
const Bytes kWriteRequest = kHeader + Bytes{0x41, 0x53, 0x4E, 0x00, 0x00} + times(76, 0x22) + Bytes{0x0A, 0xFA};
// The acknowledgement: "AS", 1, 0x06: 0x41 + 0x53 + 0x01 + 0x06 = 0x009B.
const Bytes kWriteAck = kHeader + Bytes{0x41, 0x53, 0x01, 0x06, 0x00, 0x9B};

// Answers each request it knows, once it has arrived whole, with its reply.
class LiteralBoard {
public:
    explicit LiteralBoard(std::map<Bytes, Bytes> replies) : replies_(std::move(replies)) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        termios tio{};
        ::tcgetattr(master_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master_, TCSANOW, &tio);
        path_ = ::ptsname(master_);
        held_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);  // no hang-up while the port is closed
        thread_ = std::thread([this] { serve(); });
    }
    ~LiteralBoard() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (held_ >= 0) ::close(held_);
        if (master_ >= 0) ::close(master_);
    }
    const std::string& path() const { return path_; }
    std::vector<Bytes> answered() const {
        const std::lock_guard lock(mutex_);
        return answered_;
    }

private:
    void serve() {
        Bytes pending;
        while (!stop_) {
            pollfd in{master_, POLLIN, 0};
            if (::poll(&in, 1, 10) <= 0 || !(in.revents & POLLIN)) continue;
            std::uint8_t chunk[256];
            const ssize_t got = ::read(master_, chunk, sizeof chunk);
            if (got <= 0) continue;
            pending.insert(pending.end(), chunk, chunk + got);
            for (const auto& [request, reply] : replies_) {
                if (pending.size() < request.size() || !std::equal(request.begin(), request.end(), pending.end() - static_cast<std::ptrdiff_t>(request.size())))
                    continue;
                {
                    const std::lock_guard lock(mutex_);
                    answered_.push_back(request);
                }
                pending.clear();
                [[maybe_unused]] const ssize_t sent = ::write(master_, reply.data(), reply.size());
                break;
            }
        }
    }

    std::map<Bytes, Bytes> replies_;
    int master_ = -1;
    int held_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Bytes> answered_;
    std::thread thread_;
};

class OnePort final : public SerialPortList {
public:
    explicit OnePort(std::string path) : path_(std::move(path)) {}
    std::vector<std::string> port_names() override { return {path_}; }

private:
    std::string path_;
};

class LiteralSession : public ::testing::Test {
protected:
    void start(std::map<Bytes, Bytes> replies) {
        board = std::make_unique<LiteralBoard>(std::move(replies));
        ASSERT_FALSE(board->path().empty());
        ports = std::make_unique<OnePort>(board->path());
        messages = std::make_unique<RecordingMessages>(clock);
        link = std::make_unique<UsbLink>(UsbLinkHost{serial, *ports, clock, pump, *messages, status, timer},
                                         op_failed);
    }

    SteadyClock clock;
    QtEventPump pump;
    QtSerialPort serial;
    RecordingStatus status;
    RecordingTimer timer;
    RecordingProgress progress;
    std::int16_t op_failed = 0;
    std::unique_ptr<LiteralBoard> board;
    std::unique_ptr<OnePort> ports;
    std::unique_ptr<RecordingMessages> messages;
    std::unique_ptr<UsbLink> link;
};

TEST_F(LiteralSession, FindWriteAndReadTheWholeImage) {
    start({{kQuery, kQueryReply}, {kWriteRequest, kWriteAck}, {kReadRequest, kReadReply}});
    ASSERT_TRUE(link->usb_find_board());
    EXPECT_EQ(link->board_port, board->path());

    PagerImage written;
    for (int i = 0; i < kImageSize; ++i) written[i] = 0x22;
    EXPECT_TRUE(link->usb_write_range(written, 0, 75, 128, progress));

    ASSERT_TRUE(link->usb_read_range(0, 75, 128, progress));
    EXPECT_EQ(op_failed, 0);
    PagerImage pager;
    for (int i = 0; i < kImageSize; ++i) pager[i] = 0x11;
    EXPECT_EQ(link->read_image_bytes(), pager);
    EXPECT_TRUE(messages->shown.empty()) << messages->texts()[0];
    EXPECT_EQ(board->answered(), (std::vector<Bytes>{kQuery, kWriteRequest, kReadRequest}));
}

TEST_F(LiteralSession, AReplyWhoseChecksumIsOneOffIsRefused) {
    Bytes off_by_one = kReadReply;
    off_by_one.back() = 0xEA;
    start({{kQuery, kQueryReply}, {kReadRequest, off_by_one}});
    ASSERT_TRUE(link->usb_find_board());
    EXPECT_FALSE(link->usb_read_range(0, 75, 128, progress));
    EXPECT_EQ(messages->texts(), std::vector<std::string>{"Read error!"});
}

// Replies to the whole-image read that are not the board's frame, though
// their checksum holds for some of their bytes. The link takes none of them:
// "Read error!", nothing received kept as the pager's, the board still known.
struct MalformedReply {
    const char* name;
    Bytes reply;
};

void PrintTo(const MalformedReply& m, std::ostream* os) { *os << m.name; }

const Bytes kDataOf0x11 = times(76, 0x11);

class MalformedReadReply : public LiteralSession, public ::testing::WithParamInterface<MalformedReply> {};

TEST_P(MalformedReadReply, IsRefusedAsAReadError) {
    start({{kQuery, kQueryReply}, {kReadRequest, GetParam().reply}});
    ASSERT_TRUE(link->usb_find_board());
    op_failed = 5;

    EXPECT_FALSE(link->usb_read_range(0, 75, 128, progress));

    EXPECT_EQ(op_failed, -1);
    EXPECT_EQ(messages->texts(), std::vector<std::string>{"Read error!"});
    EXPECT_EQ(link->usb_read_image, std::vector<std::optional<std::uint8_t>>(76)) << "nothing taken from the reply";
    EXPECT_EQ(link->read_image_bytes(), PagerImage{});
    EXPECT_FALSE(serial.is_open());
    EXPECT_EQ(link->board_port, board->path());
    EXPECT_EQ(board->answered(), (std::vector<Bytes>{kQuery, kReadRequest}));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, MalformedReadReply,
    ::testing::Values(
        // Opcode, length and data under their right checksum 0x05EB, no header before them.
        MalformedReply{"NoHeader", times(10, 0x00) + Bytes{0x41, 0x52, 0x4C} + kDataOf0x11 + Bytes{0x05, 0xEB}},
        MalformedReply{"HeaderMisspelt",
                       Bytes{'T', 'e', 's', 's', 'a', 'l', 'o', 'r', 'a', 'N', 0x41, 0x52, 0x4C} + kDataOf0x11 +
                           Bytes{0x05, 0xEB}},
        // The data's sum alone, 76 x 0x11 = 0x050C.
        MalformedReply{"ChecksumOfTheDataOnly", kHeader + Bytes{0x41, 0x52, 0x4C} + kDataOf0x11 + Bytes{0x05, 0x0C}},
        // Nothing but the data and their sum where header, opcode and length belong.
        MalformedReply{"DataBehindZeros", times(13, 0x00) + kDataOf0x11 + Bytes{0x05, 0x0C}},
        // Bytes of zero sum to a checksum of zero: a port that never answered.
        MalformedReply{"AllZero", times(91, 0x00)}),
    [](const auto& info) { return std::string(info.param.name); });

// What the firmware puts in the opcode and length bytes of its read reply is
// its own business: under the board's header, with the checksum over them,
// the bytes read are taken.
class FirmwaresReadReply : public LiteralSession, public ::testing::WithParamInterface<MalformedReply> {};

TEST_P(FirmwaresReadReply, IsTakenWhateverItsOpcodeAndLengthBytes) {
    start({{kQuery, kQueryReply}, {kReadRequest, GetParam().reply}});
    ASSERT_TRUE(link->usb_find_board());
    op_failed = 0;

    EXPECT_TRUE(link->usb_read_range(0, 75, 128, progress));

    EXPECT_EQ(op_failed, 0);
    EXPECT_EQ(link->usb_read_image, std::vector<std::optional<std::uint8_t>>(76, std::uint8_t{0x11}));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FirmwaresReadReply,
    ::testing::Values(
        // "AS": 0x41 + 0x53 + 0x4C + 0x050C = 0x05EC.
        MalformedReply{"WriteOpcode", kHeader + Bytes{0x41, 0x53, 0x4C} + kDataOf0x11 + Bytes{0x05, 0xEC}},
        // Length 0x4D for 76 bytes: 0x41 + 0x52 + 0x4D + 0x050C = 0x05EC.
        MalformedReply{"LengthByteWrong", kHeader + Bytes{0x41, 0x52, 0x4D} + kDataOf0x11 + Bytes{0x05, 0xEC}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiteralSession, AQueryReplyWhoseChecksumIsOneOffIsNoBoard) {
    Bytes off_by_one = kQueryReply;
    off_by_one.back() = 0x9F;
    start({{kQuery, off_by_one}});
    EXPECT_FALSE(link->usb_find_board());
    EXPECT_FALSE(link->board_port.has_value());
}

}  // namespace
}  // namespace pagerprog::test
