#include "gang/qt_gang_boards.h"

#include "link/qt_event_pump.h"
#include "link/silent_views.h"
#include "link/steady_clock.h"
#include "link/usb/port_list.h"
#include "link/usb/qt_serial_port.h"
#include "link/usb/usb_link.h"
#include "operations/usb_sequences.h"

#include <QDeadlineTimer>
#include <QThread>

#include <mutex>

namespace pagerprog {

namespace {

class RecordedMessages final : public MessageSink {
public:
    void message(std::string_view text, Icon) override { shown.emplace_back(text); }
    bool ask_yes_no(std::string_view) override { return false; }
    std::vector<std::string> shown;
};

// One board's link, made in the thread that uses it: the serial port, the
// port list of that one port, its clock and pump, and unseen status views
// (a gang has no status line; the results say what happened).
class BoardLink {
public:
    BoardLink(const std::string& port, const BoardTimeMaker& time)
        : ports_(nullptr, {port}), time_(time(port)) {}

    UsbLink& link() { return link_; }
    EventPump& pump() { return *time_.pump; }
    std::int16_t& op_failed() { return op_failed_; }
    RecordedMessages& messages() { return messages_; }

private:
    QtSerialPort serial_;
    ExtendedPortList ports_;
    BoardTime time_;
    RecordedMessages messages_;
    SilentStatus status_;
    SilentMonitorTimer monitor_;
    std::int16_t op_failed_ = 0;
    UsbLink link_{{serial_, ports_, *time_.clock, *time_.pump, messages_, status_, monitor_}, op_failed_};
};

}  // namespace

BoardTime system_board_time(const std::string&) {
    return {std::make_unique<SteadyClock>(), std::make_unique<QtEventPump>()};
}

void on_board_threads(std::size_t count, const std::function<void(std::size_t)>& work,
                      const std::function<void()>& tick, int tick_ms) {
    // Each board's work ends by passing this mutex, and the caller passes it
    // after the waits: a hand-over a thread checker can see, where
    // QThread::wait() hands over through Qt's own lock, which it cannot.
    std::mutex finished;
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t i = 0; i < count; ++i) {
        threads.emplace_back(QThread::create([&work, &finished, i] {
            work(i);
            const std::lock_guard done(finished);
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads) {
        while (!thread->wait(QDeadlineTimer(tick_ms)))
            tick();
    }
    const std::lock_guard all_done(finished);
}

void SharedProgress::set_bar_visible(bool visible) {
    const std::lock_guard lock(mutex_);
    shown_.visible = visible;
}

void SharedProgress::set_bar_maximum(int maximum) {
    const std::lock_guard lock(mutex_);
    shown_.maximum = maximum;
}

void SharedProgress::set_bar_value(int value) {
    const std::lock_guard lock(mutex_);
    shown_.value = value;
}

void SharedProgress::set_caption(std::string_view text) {
    const std::lock_guard lock(mutex_);
    shown_.caption = text;
}

SharedProgress::Shown SharedProgress::shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

bool board_answers(const std::string& port, const BoardTimeMaker& time) {
    BoardLink board(port, time);
    return board.link().usb_find_board();
}

BoardWrite write_and_verify(const std::string& port, const PagerImage& image, ProgressView& progress,
                            const BoardTimeMaker& time) {
    BoardLink board(port, time);
    board.link().board_port = port;
    PagerImage pager_image = image;
    UsbSequences sequences(board.link(), board.op_failed(), pager_image, progress, board.messages(), board.pump());
    sequences.WriteSeqential();
    return {sequences.op_failed() == 0, !board.link().board_port, std::move(board.messages().shown)};
}

BoardRead read_pager(const std::string& port, ProgressView& progress, const BoardTimeMaker& time) {
    BoardLink board(port, time);
    board.link().board_port = port;
    PagerImage working_image;
    UsbSequences sequences(board.link(), board.op_failed(), working_image, progress, board.messages(), board.pump());
    sequences.ReadSquential();
    sequences.put_port_at_rest();
    BoardRead read;
    read.passed = sequences.op_failed() == 0;
    read.lost = !board.link().board_port;
    read.messages = std::move(board.messages().shown);
    if (read.passed) read.image = sequences.read_image();
    return read;
}

}  // namespace pagerprog
