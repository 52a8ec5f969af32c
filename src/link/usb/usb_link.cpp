#include "link/usb/usb_link.h"

#include "link/sequence_texts.h"
#include "link/usb/board_frame.h"
#include "link/wait.h"

#include <algorithm>
#include <stdexcept>

namespace pagerprog {

namespace {

constexpr std::uint8_t kHeaderFirstByte = static_cast<std::uint8_t>(kFrameHeader[0]);
// The query reply: header, opcode, length, two payload bytes and checksum.
constexpr int kQueryReplySize = 17;

int block_count(int from, int to, int chunk) { return from + chunk - 1 <= to ? chunk : to - from + 1; }

void check_range(int from, int to, int chunk, int last_address) {
    if (from < 0 || to > last_address || chunk < 1 || chunk > kMaxBlock)
        throw std::invalid_argument("transfer range out of bounds");
}

}  // namespace

UsbLink::UsbLink(const UsbLinkHost& host, std::int16_t& op_failed)
    : port_(host.port),
      port_list_(host.port_list),
      clock_(host.clock),
      pump_(host.pump),
      messages_(host.messages),
      status_(host.status),
      monitor_timer_(host.monitor_timer),
      op_failed_(op_failed) {}

// --- discovery and presence -------------------------------------------------

bool UsbLink::find_board_at_startup() {
    at_startup = true;
    const bool found = usb_find_board();
    at_startup = false;
    if (!found && port_trouble)
        messages_.message(port_trouble_text(*port_trouble), MessageSink::Icon::Warning);
    return found;
}

bool UsbLink::com_port_ok(const std::string& port) {
    if (port_.open(port))
        return true;
    port_.close();
    return false;
}

bool UsbLink::usb_find_board() {
    if (at_startup)
        monitor_timer_.stop();
    pump_.process_events();
    port_trouble.reset();

    const std::vector<std::string> ports = port_list_.port_names();
    for (const std::string& port : ports) {
        board_port = port;
        if (query_answered(port)) {
            port_.close();
            serial_port_count = static_cast<std::int16_t>(ports.size());
            if (at_startup)
                monitor_timer_.start();
            return true;
        }
        if (port_.is_open())
            port_.close();
    }

    if (at_startup)
        messages_.message(kBoardNotResponding, MessageSink::Icon::Warning);
    board_port.reset();
    if (at_startup)
        monitor_timer_.start();
    return false;
}

// Sends the board query on `port` and checks the answer. A failing flush or
// send is not a verdict by itself: the wait for the answer decides.
bool UsbLink::query_answered(const std::string& port) {
    if (port_.is_open())
        port_.close();
    if (!com_port_ok(port)) {
        note_port_trouble(port);
        return false;
    }
    port_.flush_buffers();
    port_.write_frame(board_query());

    if (!header_byte_arrived() || wait_for_reply(kQueryReplySize - 1, kQueryReplyMs) != Wait::Ready)
        return false;
    Frame reply(kQueryReplySize);
    reply[0] = kHeaderFirstByte;
    if (!port_.read_bytes(std::span(reply).subspan(1)))
        return false;
    const Frame& expected = board_query_reply();
    return frame_checksum_ok(reply) && std::equal(expected.begin(), expected.end(), reply.begin());
}

void UsbLink::note_port_trouble(const std::string& port) {
    const OpenFailure failure = port_.open_failure();
    if (!port_trouble && failure.cause != OpenFailure::Cause::Unknown)
        port_trouble = PortTrouble{port, failure};
}

// Drops everything before the first header byte. A port that broke down
// meanwhile cannot answer any more.
bool UsbLink::header_byte_arrived() {
    const std::uint32_t start = clock_.now_ms();
    while (port_.is_open() && elapsed_since(start) <= kQueryReplyMs) {
        if (port_.read_byte() == kHeaderFirstByte)
            return true;
        let_events_run(1);
    }
    return false;
}

void UsbLink::Timer1_tick() {
    monitor_timer_.stop();
    const std::vector<std::string> ports = port_list_.port_names();
    const auto count = static_cast<std::int16_t>(ports.size());

    bool found = false;
    if (!board_port && serial_port_count < count)
        found = usb_find_board();
    else
        found = board_port && std::find(ports.begin(), ports.end(), *board_port) != ports.end();

    if (found)
        show_board_connected();
    else
        show_board_disconnected();
    serial_port_count = count;
    monitor_timer_.start();
}

void UsbLink::show_board_connected() {
    status_.set_status(kBoardConnected, kRgbBlack);
    status_.set_pager_menu_enabled(true);
}

void UsbLink::show_board_disconnected() {
    board_port.reset();
    status_.set_status(kBoardDisconnected, kRgbRed);
    status_.set_pager_menu_enabled(false);
}

// --- waiting ------------------------------------------------------------------

std::uint32_t UsbLink::elapsed_since(std::uint32_t start) { return clock_.now_ms() - start; }

void UsbLink::wait_ms(std::uint32_t n) { pagerprog::wait_ms(clock_, pump_, n); }

// Blocks briefly on the port rather than spinning, then lets the window work.
void UsbLink::let_events_run(int awaited_bytes) {
    port_.wait_for_input(awaited_bytes, kPollSliceMs);
    pump_.process_events();
}

UsbLink::Wait UsbLink::wait_for_reply(int needed, std::uint32_t limit_ms) {
    const std::uint32_t start = clock_.now_ms();
    while (elapsed_since(start) <= limit_ms) {
        const int waiting = port_.bytes_waiting();
        if (waiting < 0)
            return Wait::PortFailed;
        if (waiting >= needed)
            return Wait::Ready;
        let_events_run(needed);
    }
    return Wait::TimedOut;
}

// --- transfers ------------------------------------------------------------------

std::int16_t UsbLink::listed_port_count() { return static_cast<std::int16_t>(port_list_.port_names().size()); }

// A port that does not open here makes the flush that follows fail.
void UsbLink::open_board_port() {
    if (!port_.is_open() && board_port)
        com_port_ok(*board_port);
}

void UsbLink::step_bar(ProgressView& progress, int first, int last, Pumping pumping) {
    for (int value = first; value <= last; ++value) {
        progress.set_bar_value(value);
        if (pumping == Pumping::AfterEachStep)
            pump_.process_events();
    }
}

bool UsbLink::fail_transfer(std::string_view message) {
    messages_.message(message, MessageSink::Icon::None);
    if (port_.is_open())
        port_.close();
    return false;
}

// The port broke down (the board was unplugged, most likely): forget the board
// until its port leaves the list and comes back.
bool UsbLink::lose_board(std::string_view message) {
    if (port_.is_open())
        port_.close();
    serial_port_count = listed_port_count();
    show_board_disconnected();
    messages_.message(message, MessageSink::Icon::None);
    return false;
}

bool UsbLink::fail_read(std::string_view message) {
    fail_transfer(message);
    op_failed_ = -1;
    return false;
}

bool UsbLink::lose_board_during_read() {
    lose_board(kReadError);
    op_failed_ = -1;
    return false;
}

bool UsbLink::usb_write_range(const PagerImage& image, int from, int to, int chunk, ProgressView& progress) {
    check_range(from, to, chunk, kImageSize - 1);
    open_board_port();
    if (!port_.flush_buffers())
        return lose_board(kWriteError);

    progress.set_bar_visible(true);
    progress.set_bar_maximum(to);
    progress.set_bar_value(from);
    progress.set_bar_color(kRgbHighlight);
    progress.set_caption(msg::kWritingNow);
    pump_.process_events();

    int shown = 0;
    while (from <= to) {
        const int count = block_count(from, to, chunk);
        const auto block = std::span(image.bytes()).subspan(static_cast<std::size_t>(from),
                                                            static_cast<std::size_t>(count));
        if (!port_.write_frame(write_request(from, block)))
            return lose_board(kWriteError);

        const Frame& ack = write_ack();
        const Wait wait = wait_for_reply(static_cast<int>(ack.size()), kWriteAckMs);
        if (wait == Wait::PortFailed)
            return lose_board(kWriteError);
        if (wait == Wait::TimedOut)
            return fail_transfer(kWriteError);
        Frame reply(ack.size());
        if (!port_.read_bytes(reply))
            return lose_board(kWriteError);
        if (reply != ack)
            return fail_transfer(kWriteError);

        step_bar(progress, shown, from + count, Pumping::None);
        shown = from + count;
        from += count;
    }
    if (!port_.close())
        return lose_board(kWriteError);
    return true;
}

bool UsbLink::usb_read_range(int from, int to, int chunk, ProgressView& progress) {
    check_range(from, to, chunk, 0xFFFF);
    usb_read_image.assign(static_cast<std::size_t>(to) + 1, std::nullopt);
    pump_.process_events();
    open_board_port();
    if (!port_.flush_buffers())
        return lose_board_during_read();

    while (from <= to) {
        const int count = block_count(from, to, chunk);
        if (!port_.write_frame(read_request(from, count)))
            return lose_board_during_read();
        wait_ms(kReadPauseMs);

        const int reply_size = count + static_cast<int>(kFrameOverhead);
        const Wait wait = wait_for_reply(reply_size, kReadReplyMs);
        if (wait == Wait::PortFailed)
            return lose_board_during_read();
        if (wait == Wait::TimedOut)
            return fail_read(kReadTimeOut);
        Frame reply(static_cast<std::size_t>(reply_size));
        if (!port_.read_bytes(reply))
            return lose_board_during_read();
        if (!read_reply_ok(reply, count))
            return fail_read(kReadError);

        const auto data = std::span(reply).subspan(kFramePrefixSize, static_cast<std::size_t>(count));
        std::copy(data.begin(), data.end(), usb_read_image.begin() + from);
        from += chunk;
        step_bar(progress, 0, from, Pumping::AfterEachStep);
    }
    if (!port_.close())
        return lose_board_during_read();
    op_failed_ = 0;
    return true;
}

PagerImage UsbLink::read_image_bytes() const {
    PagerImage image;
    const auto received = std::min(usb_read_image.size(), static_cast<std::size_t>(kImageSize));
    for (std::size_t i = 0; i < received; ++i)
        image[static_cast<int>(i)] = usb_read_image[i].value_or(0);
    return image;
}

}  // namespace pagerprog
