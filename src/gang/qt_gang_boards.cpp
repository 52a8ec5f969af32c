#include "gang/qt_gang_boards.h"

#include "boards/board_kinds.h"
#include "boards/qt_machine_parts.h"
#include "link/qt_event_pump.h"
#include "link/silent_views.h"
#include "link/steady_clock.h"
#include "link/usb/port_list.h"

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

// One board, made in the thread that uses it: the machine's serial port, the
// port list of that one port, its clock and pump, and no status views (a
// gang has no status line; the results say what happened).
class GangBoard {
public:
    GangBoard(const std::string& port, const BoardTimeMaker& time, PagerImage& pager_image, ProgressView& progress)
        : ports_(nullptr, {port}), time_(time(port)),
          board_(board_kind(kBuildLinkKind)
                     .make_board(std::make_unique<MachineParts>(messages_, parts_given()),
                                 BoardViews{pager_image, messages_, progress})) {}

    Board& board() { return *board_; }
    RecordedMessages& messages() { return messages_; }

private:
    MachineParts::Given parts_given() {
        MachineParts::Given given;
        given.port_list = &ports_;
        given.clock = time_.clock.get();
        given.pump = time_.pump.get();
        return given;
    }

    ExtendedPortList ports_;
    BoardTime time_;
    RecordedMessages messages_;
    std::unique_ptr<Board> board_;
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
    PagerImage unused_image{};
    SilentProgress no_progress;
    GangBoard board(port, time, unused_image, no_progress);
    return board.board().find();
}

BoardWrite write_and_verify(const std::string& port, const PagerImage& image, ProgressView& progress,
                            const BoardTimeMaker& time) {
    PagerImage pager_image = image;
    GangBoard board(port, time, pager_image, progress);
    board.board().found_at(port);
    BoardLinkSequences& sequences = board.board().sequences();
    sequences.WriteSeqential();
    return {sequences.op_failed() == 0, board.board().port().empty(), std::move(board.messages().shown)};
}

BoardRead read_pager(const std::string& port, ProgressView& progress, const BoardTimeMaker& time) {
    PagerImage working_image{};
    GangBoard board(port, time, working_image, progress);
    board.board().found_at(port);
    BoardLinkSequences& sequences = board.board().sequences();
    sequences.ReadSquential();
    sequences.put_port_at_rest();
    BoardRead read;
    read.passed = sequences.op_failed() == 0;
    read.lost = board.board().port().empty();
    read.messages = std::move(board.messages().shown);
    if (read.passed) read.image = sequences.read_image();
    return read;
}

}  // namespace pagerprog
