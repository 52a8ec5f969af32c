#include "link/lpt/lpt_link.h"
#include "link/lpt/lpt_lines.h"

#include "link/wait.h"

#include <algorithm>
#include <stdexcept>

namespace pagerprog {

namespace {

using Pattern = std::array<std::uint8_t, 2>;

// One bit of `write_data`: DOUT set while CLK rises, held while CLK falls.
constexpr Pattern kOneBit{0xFD, 0xFC};
constexpr Pattern kZeroBit{0xFF, 0xFE};

constexpr std::array<std::uint8_t, 7> kWriteCommand{0xFF, 0xFE, 0xFF, 0xFE, 0xFD, 0xFC, 0xFD};
constexpr std::array<std::uint8_t, 7> kReadCommand{0xFD, 0xFC, 0xFD, 0xFC, 0xFF, 0xFE, 0xFF};
constexpr std::array<std::uint8_t, 10> kSuccessPattern{0xFD, 0xFC, 0xFD, 0xFF, 0xFE,
                                                       0xFF, 0xFD, 0xFC, 0xFD, 0xFC};
constexpr std::array<std::uint8_t, 10> kResetPattern{0xFF, 0xFE, 0xFF, 0xFF, 0xFE,
                                                     0xFF, 0xFF, 0xFE, 0xFF, 0xFC};

constexpr std::uint8_t kClkHigh = 0xFD;
constexpr std::uint8_t kClkLow = 0xFC;

constexpr std::uint32_t kAnswerTimeoutMs = 3000;
constexpr std::uint32_t kProbePauseMs = 50;
constexpr std::uint32_t kCalibrationMs = 200;

// The transfers index the image directly; a range outside it is a caller's
// mistake and must not reach the port.
void check_range(int strt, int stp) {
    if (strt < 0 || strt > stp || stp >= kImageSize)
        throw std::out_of_range("image range outside 0..75");
}

}  // namespace

// Keeps the port ours from the first to the last line change of an exchange.
class LptLink::Exchange {
public:
    Exchange(IoPort& port, std::uint16_t base) : port_(port), base_(base) {
        if (base_ != 0)
            port_.begin_exchange(base_);
    }
    ~Exchange() {
        if (base_ != 0)
            port_.end_exchange(base_);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

private:
    IoPort& port_;
    std::uint16_t base_;
};

LptLink::LptLink(IoPort& port, HighResCounter& counter, Clock& clock, EventPump& pump,
                 MessageSink& messages, ProgressView& progress, std::int16_t& op_failed)
    : port_(port),
      counter_(counter),
      clock_(clock),
      pump_(pump),
      messages_(messages),
      progress_(progress),
      op_failed_(op_failed) {}

bool LptLink::lpt_find_board() {
    for (const std::uint16_t base : kLptBases) {
        if (lpt_probe_port(base)) {
            lpt_base_ = base;
            return true;
        }
    }
    messages_.message("The Board is not responding!", MessageSink::Icon::Warning);
    return false;
}

bool LptLink::lpt_probe_port(std::uint16_t base) {
    if (base == 0)
        return false;
    Exchange exchange(port_, base);
    port_.write_port(base, static_cast<std::uint8_t>(port_.read_port(base) | lpt::kDoutBit));
    wait_ms(kProbePauseMs);
    port_.write_port(base, static_cast<std::uint8_t>(port_.read_port(base) & ~lpt::kDoutBit));
    wait_ms(kProbePauseMs);
    const auto status_address = static_cast<std::uint16_t>(base + lpt::kStatusOffset);
    const bool answers = (port_.read_port(status_address) & lpt::kDinBit) == 0;
    port_.write_port(base, lpt::kRest);
    return answers;
}

bool LptLink::start_signal() {
    const bool answered = clock_handshake();
    trace_unit("start signal");
    return answered;
}

bool LptLink::clock_handshake() {
    write_data_register(kClkHigh);
    delay();
    if (!wait_DI(0))
        return false;
    write_data_register(kClkLow);
    if (!wait_DI(1))
        return false;
    write_data_register(kClkHigh);
    if (!wait_DI(0))
        return false;
    return wait_DI(1);
}

void LptLink::write_command() {
    send(kWriteCommand);
    trace_unit("write command");
}

void LptLink::read_command() {
    send(kReadCommand);
    trace_unit("read command");
}

void LptLink::write_data(int value) {
    for (int bit = 7; bit >= 0; --bit)
        send(((value >> bit) & 1) != 0 ? kOneBit : kZeroBit);
    trace_unit("byte", value & 0xFF);
}

int LptLink::read_bit() {
    write_data_register(kClkLow);
    delay();
    const bool one = din_active();
    write_data_register(kClkHigh);
    delay();
    return one ? 1 : 0;
}

bool LptLink::wait_DI(int level) {
    // With no port known there is no board to wait for, and the status
    // register of address 0 must not be touched.
    if (lpt_base_ == 0) {
        fail(signal_error_text_);
        return false;
    }
    const bool want_active = level != 0;
    const std::uint32_t start = clock_.now_ms();
    do {
        if (din_active() == want_active)
            return true;
    } while (clock_.now_ms() - start <= kAnswerTimeoutMs);
    fail(signal_error_text_);
    return false;
}

void LptLink::success_signal() {
    send_after_handshake("Success signal error!", kSuccessPattern);
    trace_unit("success signal");
}

void LptLink::reset_signal() {
    send_after_handshake("Reset signal error!", kResetPattern);
    trace_unit("reset signal");
}

void LptLink::write_pager(const PagerImage& pager_image, int strt, int stp) {
    check_range(strt, stp);
    Exchange exchange(port_, lpt_base_);
    if (!open_block(kRgbHighlight, "Write error!", &LptLink::write_command, strt, stp))
        return;
    int sum = 0;
    for (int k = strt; k <= stp; ++k) {
        sum += pager_image[k];
        write_data(pager_image[k]);
        progress_.set_bar_value(k);
    }
    write_data(sum % 256);
    progress_.set_bar_value(stp + 2);
    await_board();
}

void LptLink::read_pager(int strt, int stp) {
    check_range(strt, stp);
    const int checksum_index = stp + 1;
    lpt_read_image_.assign(static_cast<std::size_t>(checksum_index) + 1, 0);
    Exchange exchange(port_, lpt_base_);
    if (!open_block(kRgbPurple, "Read error!", &LptLink::read_command, strt, stp))
        return;
    checksum_acc_ = 0;
    for (int i = strt; i <= checksum_index; ++i) {
        const std::uint8_t value = read_byte();
        lpt_read_image_[static_cast<std::size_t>(i)] = value;
        progress_.set_bar_value(i);
        if (i != checksum_index)
            checksum_acc_ = static_cast<std::int16_t>(checksum_acc_ + value);
    }
    if (checksum_acc_ % 256 != lpt_read_image_[static_cast<std::size_t>(checksum_index)])
        fail("Read Error!");
}

PagerImage LptLink::read_image_bytes() const {
    PagerImage image;
    const std::size_t count = std::min(lpt_read_image_.size(), image.bytes().size());
    std::copy_n(lpt_read_image_.begin(), count, image.bytes().begin());
    return image;
}

void LptLink::put_port_at_rest() {
    Exchange exchange(port_, lpt_base_);
    write_data_register(lpt::kRest);
    trace_unit("rest");
}

void LptLink::delay() {
    const std::int64_t frequency = counter_.frequency();
    if (frequency == 0) {
        cal_delay();
        return;
    }
    // Elapsed ticks x 10000 / frequency above 6: more than 0.6 ms.
    const std::int64_t first = counter_.count();
    while ((counter_.count() - first) * 10000 <= 6 * frequency) {
    }
}

std::int32_t calibrated_loops_per_ms(Clock& clock) {
    std::int32_t n = 0;
    const std::uint32_t t0 = clock.now_ms();
    std::uint32_t reading = t0;
    do {
        ++n;
        reading = clock.now_ms();
    } while (reading - t0 <= kCalibrationMs);
    return static_cast<std::int32_t>(n / static_cast<double>(kCalibrationMs) + 0.5);
}

void LptLink::caltime() { loops_per_ms_ = calibrated_loops_per_ms(clock_); }

void LptLink::cal_delay() {
    // Only the number of readings matters: loops_per_ms of them take about
    // a millisecond.
    clock_.now_ms();
    for (std::int32_t counter = 0; counter <= loops_per_ms_; ++counter)
        clock_.now_ms();
}

void LptLink::write_data_register(std::uint8_t value) {
    if (lpt_base_ == 0)
        return;
    port_.write_port(lpt_base_, value);
    if (trace_)
        trace_->port_written(value);
}

void LptLink::trace_unit(std::string_view what, int value, bool sent) {
    if (trace_)
        trace_->unit_done(what, value, sent);
}

bool LptLink::din_active() {
    if (lpt_base_ == 0)
        return false;
    const auto status_address = static_cast<std::uint16_t>(lpt_base_ + lpt::kStatusOffset);
    return (port_.read_port(status_address) & lpt::kDinBit) == 0;
}

void LptLink::send(std::span<const std::uint8_t> values) {
    for (const std::uint8_t value : values) {
        write_data_register(value);
        delay();
    }
}

void LptLink::send_after_handshake(std::string_view error_text, std::span<const std::uint8_t> pattern) {
    signal_error_text_ = error_text;
    Exchange exchange(port_, lpt_base_);
    if (start_signal())
        send(pattern);
}

// Everything of a block transfer before its data: the board has taken the
// command, start address and length in words and said it is ready.
bool LptLink::open_block(Rgb bar_color, std::string_view error_text, void (LptLink::*command)(), int strt,
                         int stp) {
    progress_.set_bar_value(strt);
    progress_.set_bar_color(bar_color);
    signal_error_text_ = error_text;
    if (!start_signal())
        return false;
    (this->*command)();
    write_data(strt / 2);
    write_data((stp - strt + 1) / 2);
    return await_board();
}

bool LptLink::await_board() {
    write_data_register(kClkHigh);
    delay();
    const bool ready = wait_DI(1);
    trace_unit("ready wait");
    return ready;
}

std::uint8_t LptLink::read_byte() {
    int value = 0;
    for (int bit = 0; bit < 8; ++bit)
        value = value * 2 + read_bit();
    trace_unit("byte", value, false);
    return static_cast<std::uint8_t>(value);
}

void LptLink::fail(std::string_view text) {
    write_data_register(lpt::kRest);
    messages_.message(text, MessageSink::Icon::Warning);
    op_failed_ = -1;
}

void LptLink::wait_ms(std::uint32_t ms) { pagerprog::wait_ms(clock_, pump_, ms); }

}  // namespace pagerprog
