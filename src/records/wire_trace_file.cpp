#include "records/wire_trace_file.h"

#include <cctype>
#include <string_view>

#include "link/usb/board_frame.h"

namespace pagerprog {

namespace {

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    char byte[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(byte, sizeof byte, "%02X", b);
        if (!text.empty()) text += ' ';
        text += byte;
    }
    return text;
}

std::string opcode_of(std::span<const std::uint8_t> frame) {
    std::string opcode;
    for (const std::uint8_t c : frame.subspan(kFrameHeader.size(), 2))
        opcode += (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : "\\x" + hex_bytes({&c, 1});
    return opcode;
}

bool has_header(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kFrameHeader.size() &&
           std::equal(kFrameHeader.begin(), kFrameHeader.end(), bytes.begin());
}

// Milliseconds with their microseconds: "1234.567".
std::string ms_text(std::chrono::steady_clock::duration elapsed) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(us / 1000), static_cast<long long>(us % 1000));
    return text;
}

}  // namespace

std::string describe_frame(std::span<const std::uint8_t> bytes) {
    if (!has_header(bytes) || bytes.size() < kFrameOverhead)
        return "no frame (" + std::to_string(bytes.size()) + " bytes)";
    const std::size_t length = bytes[kFramePrefixSize - 1];
    std::string text = opcode_of(bytes) + ", length " + std::to_string(length);
    if (bytes.size() != length + kFrameOverhead)
        text += " (" + std::to_string(bytes.size() - kFrameOverhead) + " bytes came)";
    return text + (frame_checksum_ok(bytes) ? ", checksum right" : ", checksum wrong");
}

namespace {

// A trace begins with a time and an arrow; anything else is not written over.
bool looks_like_a_trace(std::span<const std::uint8_t> head) {
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || !std::isdigit(static_cast<unsigned char>(text[first]))) return false;
    const std::size_t arrow = text.find("  ", first);
    return arrow != std::string_view::npos &&
           (text.substr(arrow).starts_with("  ->  ") || text.substr(arrow).starts_with("  <-  "));
}

OutputRules trace_rules() {
    OutputRules rules;
    rules.as_it_goes = true;
    rules.holds_ours = looks_like_a_trace;
    rules.head_size = 64;
    rules.what_it_holds = "a wire trace";
    return rules;
}

}  // namespace

WireTraceFile::WireTraceFile(const std::string& path, std::function<void(const std::string&)> tell)
    : path_(path), tell_(std::move(tell)) {
    if (const auto why = file_.open(path, trace_rules())) fail(*why);
    else open_ = true;
}

WireTraceFile::~WireTraceFile() {
    if (open_) static_cast<void>(file_.finish());
}

void WireTraceFile::fail(const std::string& why) {
    if (tell_) tell_("The wire trace is not being written: " + path_ + ": " + why);
    tell_ = nullptr;
    open_ = false;
}

void WireTraceFile::write_line(bool sent, const std::string& bytes, const std::string& meaning) {
    if (!open_) return;
    const std::string line = ms_text(Clock::now() - start_) + "  " + (sent ? "->" : "<-") + "  " + bytes + "  " +
                             meaning + "\n";
    // One write per line, straight to the file: a trace ends where the program did.
    if (const auto why = file_.write({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()})) fail(*why);
}

void WireTraceFile::frame_sent(std::span<const std::uint8_t> frame) {
    last_opcode_ = has_header(frame) && frame.size() >= kFrameOverhead ? opcode_of(frame) : std::string();
    write_line(true, hex_bytes(frame), describe_frame(frame));
}

void WireTraceFile::reply_taken(std::span<const std::uint8_t> bytes) {
    const std::string to = last_opcode_.empty() ? std::string("reply: ") : "reply to " + last_opcode_ + ": ";
    write_line(false, hex_bytes(bytes), to + describe_frame(bytes));
}

void WireTraceFile::port_written(std::uint8_t value) {
    if (unit_writes_.empty()) unit_start_ = Clock::now();
    unit_writes_.push_back(value);
}

void WireTraceFile::unit_done(std::string_view what, int value, bool sent) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    const std::string shown = value >= 0 ? hex_bytes({&byte, 1}) : std::string("--");
    const auto took = unit_writes_.empty() ? Clock::duration{} : Clock::now() - unit_start_;
    write_line(sent, shown,
               std::string(what) + ", port writes " + (unit_writes_.empty() ? "none" : hex_bytes(unit_writes_)) +
                   ", " + ms_text(took) + " ms");
    unit_writes_.clear();
}

}  // namespace pagerprog
