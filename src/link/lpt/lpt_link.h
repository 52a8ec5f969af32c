#pragma once
// The programming board on a PC parallel port, driven line by line: CLK and
// DOUT out on the data register, DIN in on the status register. Every port
// value, every pause and every wait for DIN is fixed; the board's firmware
// counts on them.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/pager_image.h"
#include "link/host.h"
#include "link/lpt/hires_counter.h"
#include "link/lpt/io_port.h"
#include "link/wire_trace.h"

namespace pagerprog {

// The addresses the board may sit on, in the order they are searched.
inline constexpr std::array<std::uint16_t, 3> kLptBases{0x378, 0x278, 0x3BC};

// The number of clock readings that take a millisecond, counted over a
// little more than 200 ms of `clock`: the fallback delay's loop length.
std::int32_t calibrated_loops_per_ms(Clock& clock);

class LptLink {
public:
    // `op_failed` is the program-wide flag of the board operations: raised
    // to -1 here after a failure that has been reported.
    LptLink(IoPort& port, HighResCounter& counter, Clock& clock, EventPump& pump,
            MessageSink& messages, ProgressView& progress, std::int16_t& op_failed);

    // Port search. The search warns "The Board is not responding!" itself when
    // no address answers and then leaves `lpt_base` as it was.
    bool lpt_find_board();
    bool lpt_probe_port(std::uint16_t base);

    // Signal patterns. Each exchange opens with `start_signal`; a board that
    // stops answering is reported with `signal_error_text` by `wait_DI`.
    bool start_signal();
    void write_command();
    void read_command();
    void write_data(int value);
    int read_bit();
    bool wait_DI(int level);
    void success_signal();
    void reset_signal();

    // Block transfers of image indices strt..stp (0 <= strt <= stp <= 75;
    // anything else throws std::out_of_range before the port is touched).
    // After a failure, already reported, `op_failed` is -1; success leaves it alone.
    void write_pager(const PagerImage& pager_image, int strt, int stp);
    void read_pager(int strt, int stp);

    // The data lines at rest (0xFC) after every operation; nothing while no
    // port is known.
    void put_port_at_rest();

    // Every data register write, byte and signal pattern goes to `trace`
    // from now on; null (the default) keeps no trace.
    void set_trace(WireTrace* trace) { trace_ = trace; }

    // Timing.
    void delay();
    void caltime();
    void cal_delay();

    std::uint16_t lpt_base() const { return lpt_base_; }
    const std::string& signal_error_text() const { return signal_error_text_; }
    std::int32_t loops_per_ms() const { return loops_per_ms_; }
    // Indices 0..stp+1 of the last read; stp+1 holds the checksum as received.
    const std::vector<std::uint8_t>& lpt_read_image() const { return lpt_read_image_; }
    std::int16_t checksum_acc() const { return checksum_acc_; }
    // Indices 0..75 of the last read as an image (what was not received is 0).
    PagerImage read_image_bytes() const;

private:
    class Exchange;

    void write_data_register(std::uint8_t value);
    bool din_active();
    void send(std::span<const std::uint8_t> values);
    void send_after_handshake(std::string_view error_text, std::span<const std::uint8_t> pattern);
    bool open_block(Rgb bar_color, std::string_view error_text, void (LptLink::*command)(), int strt, int stp);
    bool clock_handshake();
    bool await_board();
    std::uint8_t read_byte();
    void fail(std::string_view text);
    void trace_unit(std::string_view what, int value = -1, bool sent = true);
    void wait_ms(std::uint32_t ms);

    IoPort& port_;
    HighResCounter& counter_;
    Clock& clock_;
    EventPump& pump_;
    MessageSink& messages_;
    ProgressView& progress_;
    std::int16_t& op_failed_;

    std::uint16_t lpt_base_ = 0;
    std::string signal_error_text_;
    std::int32_t loops_per_ms_ = 0;
    std::vector<std::uint8_t> lpt_read_image_;
    std::int16_t checksum_acc_ = 0;
    WireTrace* trace_ = nullptr;
};

}  // namespace pagerprog
