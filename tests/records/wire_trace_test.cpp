// The wire trace: frames described from their literal bytes, the lines a
// traced serial port writes, and a whole-image write over the parallel port
// traced byte by byte with every port write it made.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <deque>
#include <regex>
#include <sstream>

#include "link/usb/board_frame.h"
#include "link/usb/traced_serial_port.h"
#include "lpt/lpt_test_host.h"
#include "records/wire_trace_file.h"
#include "trace_lines.h"

namespace pagerprog {
namespace {

using test::hex;
using test::trace_lines;
using test::TraceLine;

using Bytes = std::vector<std::uint8_t>;

Bytes header_and(std::initializer_list<std::uint8_t> rest) {
    Bytes bytes = {0x54, 0x65, 0x73, 0x73, 0x61, 0x6C, 0x6F, 0x72, 0x61, 0x6E};  // "Tessaloran"
    bytes.insert(bytes.end(), rest);
    return bytes;
}

// The acknowledgement of a write and the request for the whole image.
const Bytes kWriteAck = header_and({0x41, 0x53, 0x01, 0x06, 0x00, 0x9B});
const Bytes kReadWhole = header_and({0x41, 0x52, 0x03, 0x00, 0x00, 0x4C, 0x00, 0xE2});

TEST(DescribeFrame, NamesOpcodeLengthAndChecksum) {
    EXPECT_EQ(describe_frame(kWriteAck), "AS, length 1, checksum right");
    EXPECT_EQ(describe_frame(kReadWhole), "AR, length 3, checksum right");
    Bytes damaged = kReadWhole;
    damaged.back() = 0xE3;
    EXPECT_EQ(describe_frame(damaged), "AR, length 3, checksum wrong");
    Bytes cut = kReadWhole;
    cut.erase(cut.begin() + 15);
    EXPECT_EQ(describe_frame(cut), "AR, length 3 (2 bytes came), checksum wrong");
    EXPECT_EQ(describe_frame(Bytes{0x54, 0x65, 0x73}), "no frame (3 bytes)");
    EXPECT_EQ(describe_frame(Bytes(20, 0x00)), "no frame (20 bytes)");
}

// A port whose answers are queued bytes.
class QueuedPort final : public SerialPort {
public:
    bool open(const std::string&) override { return true; }
    bool close() override { return true; }
    bool is_open() const override { return true; }
    bool flush_buffers() override { return true; }
    bool write_frame(std::span<const std::uint8_t> frame) override {
        sent.emplace_back(frame.begin(), frame.end());
        return true;
    }
    int read_byte() override {
        if (queued.empty()) return -1;
        const int byte = queued.front();
        queued.pop_front();
        return byte;
    }
    int bytes_waiting() override { return static_cast<int>(queued.size()); }
    bool read_bytes(std::span<std::uint8_t> out) override {
        if (out.size() > queued.size()) return false;
        for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(read_byte());
        return true;
    }
    bool wait_for_input(int count, int) override { return bytes_waiting() >= count; }

    std::deque<std::uint8_t> queued;
    std::vector<Bytes> sent;
};

TEST(TracedSerialPort, OneLineForEachFrameAndEachReplyAsTakenIn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    QueuedPort port;
    std::vector<std::string> told;
    {
        WireTraceFile trace(path.toStdString(), [&](const std::string& why) { told.push_back(why); });
        TracedSerialPort traced(port, trace);
        port.queued = {0x00, 0x54};  // a stray byte before the header
        port.queued.insert(port.queued.end(), kWriteAck.begin() + 1, kWriteAck.end());
        traced.write_frame(kReadWhole);
        // The link hunts for the header byte, then takes the rest at once.
        while (traced.read_byte() != 0x54) {
        }
        Bytes rest(kWriteAck.size() - 1);
        ASSERT_TRUE(traced.read_bytes(rest));
        traced.close();
    }
    EXPECT_TRUE(told.empty());
    const std::vector<TraceLine> lines = trace_lines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].direction, "->");
    EXPECT_EQ(lines[0].bytes, "54 65 73 73 61 6C 6F 72 61 6E 41 52 03 00 00 4C 00 E2");
    EXPECT_EQ(lines[0].meaning, "AR, length 3, checksum right");
    EXPECT_EQ(lines[1].direction, "<-");
    EXPECT_EQ(lines[1].bytes, "00 54 65 73 73 61 6C 6F 72 61 6E 41 53 01 06 00 9B");
    EXPECT_EQ(lines[1].meaning, "reply to AR: no frame (17 bytes)");
    EXPECT_LE(std::stod(lines[0].time), std::stod(lines[1].time));
}

TEST(WireTraceFile, AFileThatCannotBeMadeIsToldOnce) {
    QTemporaryDir dir;
    std::vector<std::string> told;
    WireTraceFile trace(dir.filePath("no/such/folder/trace.txt").toStdString(),
                        [&](const std::string& why) { told.push_back(why); });
    trace.frame_sent(kReadWhole);
    trace.unit_done("byte", 0x12, true);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("The wire trace is not being written: "), std::string::npos);
    EXPECT_NE(told[0].find("No such file or directory"), std::string::npos) << told[0];
}

// A whole-image write: every port write the board saw is in the trace, in
// order, grouped into the handshake, the command, the address and length,
// the 76 bytes and their checksum, and the waits for the board.
TEST(LptTrace, AWholeImageWriteLineByLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    testing::LptRig rig;
    const std::size_t from = rig.found();
    PagerImage image;
    for (int i = 0; i < kImageSize; ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    {
        WireTraceFile trace(path.toStdString(), {});
        rig.link.set_trace(&trace);
        rig.link.write_pager(image, 0, kImageSize - 1);
        rig.link.set_trace(nullptr);
    }
    ASSERT_EQ(rig.op_failed, 0);

    const std::vector<TraceLine> lines = trace_lines(path);
    ASSERT_EQ(lines.size(), 2u + 2u + 1u + 77u + 1u);
    EXPECT_EQ(lines[0].meaning.substr(0, 35), "start signal, port writes FD FC FD,");
    EXPECT_EQ(lines[1].meaning.substr(0, 47), "write command, port writes FF FE FF FE FD FC FD");
    EXPECT_EQ(lines[2].bytes, "00");  // start address in words
    EXPECT_EQ(lines[3].bytes, "26");  // 38 words
    EXPECT_EQ(lines[4].meaning.substr(0, 26), "ready wait, port writes FD");
    int sum = 0;
    for (int k = 0; k < kImageSize; ++k) {
        const TraceLine& line = lines[5 + static_cast<std::size_t>(k)];
        EXPECT_EQ(line.direction, "->");
        EXPECT_EQ(line.bytes, hex({image[k]}));
        EXPECT_TRUE(line.meaning.starts_with("byte, port writes " + hex(testing::byte_values(image[k])) + ", "))
            << k << ": " << line.meaning;
        sum += image[k];
    }
    EXPECT_EQ(lines[81].bytes, hex({static_cast<std::uint8_t>(sum % 256)}));
    EXPECT_TRUE(lines[82].meaning.starts_with("ready wait")) << lines[82].meaning;
    // Byte 0x5A, bit by bit: 0 1 0 1 1 0 1 0.
    EXPECT_EQ(hex(testing::byte_values(0x5A)), "FF FE FD FC FF FE FD FC FD FC FF FE FD FC FF FE");

    // Together the lines hold every write the board saw, in order.
    Bytes traced;
    const std::regex writes(R"(port writes ((?:[0-9A-F]{2} ?)+),)");
    for (const TraceLine& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line.meaning, m, writes)) << line.meaning;
        std::istringstream in(m[1].str());
        for (std::string b; in >> b;) traced.push_back(static_cast<std::uint8_t>(std::stoi(b, nullptr, 16)));
    }
    EXPECT_EQ(traced, rig.sent_since(from));
}

}  // namespace
}  // namespace pagerprog
