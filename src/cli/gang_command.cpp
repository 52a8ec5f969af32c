#include "cli/gang_command.h"

#include <QFileInfo>

#include <algorithm>
#include <deque>
#include <exception>
#include <set>

#include "cli/headless_window.h"
#include "files/file_identity.h"
#include "gang/board_roster.h"
#include "gang/capcode_series.h"
#include "image/capcode.h"
#include "link/usb/qt_serial_port_list.h"
#include "link/usb/usb_link.h"
#include "operations/sequence_texts.h"
#include "records/qt_records.h"

namespace pagerprog::cli {

namespace {

// How often the progress lines are redrawn while a round runs.
constexpr int kProgressTickMs = 100;
// What a gang's pagers are called in the production log.
constexpr const char* kLoggedGangPager = "gang pager";
constexpr std::array<const char*, 2> kCapcodeNames = {"1st capcode", "2nd capcode"};

// "1st capcode 1234, 2nd capcode 77", of the capcodes `named`.
std::string capcodes_text(const CapcodePair& capcodes, std::array<bool, 2> named = {true, true}) {
    std::string text;
    for (std::size_t k = 0; k < 2; ++k)
        if (named[k]) text += (text.empty() ? "" : ", ") + std::string(kCapcodeNames[k]) + " " + std::to_string(capcodes[k]);
    return text;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += (all.empty() ? "" : " ") + text;
    return all;
}

// A failed pager's exit status: a mismatch is the pager's answer, anything
// else a failed transfer.
ExitStatus failure_of(const BoardWrite& write) {
    const bool mismatch = std::find(write.messages.begin(), write.messages.end(), msg::kVerifyError) !=
                          write.messages.end();
    return mismatch ? ExitStatus::Refused : ExitStatus::Failed;
}

class GangSession {
public:
    // The pagers get `image` with the capcodes of `series`.
    GangSession(const GangCommand& command, const GangParts& parts, Console& console, ConsoleMessages& messages,
                const PagerImage& image, const CapcodeSeries& series, Records& records, LogRecord logged,
                const SynthSettings& synth)
        : command_(command),
          parts_(parts),
          console_(console),
          messages_(messages),
          image_(image),
          series_(series),
          records_(records),
          logged_(std::move(logged)),
          synth_(synth) {}

    ExitStatus run();

private:
    std::vector<std::string> boards_answering();
    void run_round(const std::vector<std::string>& boards);
    void report(const CapcodeDeal& deal, const BoardWrite& write);
    void log(const CapcodeDeal& deal, const BoardWrite& write);
    void draw_progress(const std::vector<CapcodeDeal>& deals, const std::deque<SharedProgress>& progress) const;
    void show_next_capcodes();
    PagerImage image_for(const CapcodePair& capcodes) const;

    const GangCommand& command_;
    const GangParts& parts_;
    Console& console_;
    ConsoleMessages& messages_;
    const PagerImage image_;
    CapcodeSeries series_;
    Records& records_;
    // What every pager's log line shares.
    const LogRecord logged_;
    // The window's synthesizer settings, for the frequency the log names.
    const SynthSettings synth_;
    BoardRoster roster_;
    int written_ = 0;
    int rounds_run_ = 0;
    ExitStatus last_failure_ = ExitStatus::Success;
    bool last_round_without_boards_ = false;
};

ExitStatus GangSession::run() {
    if (command_.continue_series) {
        console_.result("Continuing the series of " + logged_.table_file + ":");
        show_next_capcodes();
    }
    const int rounds = command_.rounds;
    for (int round = 1; round <= rounds; ++round) {
        if (round > 1 && !console_.wait_for_enter("Attach a pager to every board for round " + std::to_string(round) +
                                                  " of " + std::to_string(rounds) +
                                                  " and press Enter (q to stop): "))
            break;
        const std::vector<std::string> boards = boards_answering();
        // No board at the start is the single write's "no board": nothing to do.
        if (boards.empty() && round == 1) {
            console_.trouble(kBoardNotResponding);
            return ExitStatus::Failed;
        }
        console_.result("Round " + std::to_string(round) + " of " + std::to_string(rounds) + ":");
        ++rounds_run_;
        last_round_without_boards_ = boards.empty();
        if (boards.empty()) {
            console_.trouble(kBoardNotResponding);
            last_failure_ = ExitStatus::Failed;
            continue;
        }
        run_round(boards);
    }
    if (rounds > 1) {
        console_.result(std::to_string(written_) + " pagers written in " + std::to_string(rounds_run_) + " rounds.");
        show_next_capcodes();
    }
    const bool complete = series_.kept().empty() && series_.orphaned().empty() && !last_round_without_boards_;
    return complete ? ExitStatus::Success : last_failure_;
}

// The boards known from earlier rounds and those that answer the query now,
// asked all at once.
std::vector<std::string> GangSession::boards_answering() {
    // One board under two names (its by-id link and ttyUSB0) is one board.
    const std::vector<std::string> listed = one_name_per_file(parts_.ports.port_names());
    const std::vector<std::string> ask = roster_.ports_to_query(listed);
    std::vector<char> answered(ask.size(), 0);
    on_board_threads(
        ask.size(),
        [&](std::size_t i) {
            try {
                answered[i] = board_answers(ask[i], parts_.time);
            } catch (const std::exception&) {
                answered[i] = 0;  // a board that cannot be asked is not there
            }
        },
        [] {},
        kProgressTickMs);
    for (std::size_t i = 0; i < ask.size(); ++i) roster_.record_answer(ask[i], answered[i] != 0);
    return roster_.boards(listed);
}

void GangSession::run_round(const std::vector<std::string>& boards) {
    std::vector<std::string> warnings;
    const std::vector<CapcodeDeal> deals = series_.deal(boards, warnings);
    for (const std::string& warning : warnings) messages_.message(warning, MessageSink::Icon::Warning);

    std::deque<SharedProgress> progress(deals.size());
    std::vector<BoardWrite> writes(deals.size());
    on_board_threads(
        deals.size(),
        [&](std::size_t i) {
            // At the thread's edge: what goes wrong on one board fails that
            // board, never the whole gang.
            try {
                writes[i] = write_and_verify(deals[i].port, image_for(deals[i].capcodes), progress[i], parts_.time);
            } catch (const std::exception& e) {
                writes[i] = {false, true, {std::string("The board failed: ") + e.what()}};
            }
        },
        [&] { draw_progress(deals, progress); }, kProgressTickMs);

    int passed = 0;
    for (std::size_t i = 0; i < deals.size(); ++i) {
        report(deals[i], writes[i]);
        log(deals[i], writes[i]);
        series_.settle(deals[i].port, writes[i].passed);
        if (writes[i].lost) roster_.record_lost(deals[i].port);
        if (writes[i].passed)
            ++passed;
        else
            last_failure_ = failure_of(writes[i]);
    }
    written_ += passed;
    console_.result("Round " + std::to_string(rounds_run_) + ": " + std::to_string(passed) + " of " +
                    std::to_string(deals.size()) + " pagers written.");
    show_next_capcodes();
}

// What the board's pager came to, in the window's words.
std::string outcome_of(const BoardWrite& write) {
    std::vector<std::string> said = write.messages;
    if (write.lost) said.emplace_back(kBoardDisconnected.substr(kBoardDisconnected.find_first_not_of(' ')));
    return joined(said);
}

void GangSession::report(const CapcodeDeal& deal, const BoardWrite& write) {
    const std::string line = deal.port + ": " + capcodes_text(deal.capcodes) + ": " + outcome_of(write);
    if (write.passed)
        console_.result(line);
    else
        console_.trouble(line);
}

void GangSession::log(const CapcodeDeal& deal, const BoardWrite& write) {
    LogRecord record = logged_;
    describe_image(record, image_for(deal.capcodes), synth_);
    record.time = local_time_now();
    record.result = write.passed ? kLoggedOk : outcome_of(write);
    record.port = deal.port;
    records_.log(record);
}

// One line per board: its port, then the programming window's caption and bar.
void GangSession::draw_progress(const std::vector<CapcodeDeal>& deals,
                                const std::deque<SharedProgress>& progress) const {
    std::size_t width = 0;
    for (const CapcodeDeal& deal : deals) width = std::max(width, deal.port.size());
    std::string lines;
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const SharedProgress::Shown shown = progress[i].shown();
        std::string port = deals[i].port;
        port.resize(width, ' ');
        if (!lines.empty()) lines += '\n';
        lines += port + "  " + ConsoleProgress::line(shown.caption, shown.visible ? shown.value : 0, shown.maximum);
    }
    console_.draw_progress(lines);
}

// The capcodes still to be written, then (the last lines) those to continue with.
void GangSession::show_next_capcodes() {
    const std::array<bool, 2> rising = {series_.rising(0), series_.rising(1)};
    if (!rising[0] && !rising[1]) return;
    for (const auto& [port, capcodes] : series_.kept())
        console_.result(port + " keeps " + capcodes_text(capcodes, rising) + " for its next round");
    for (const CapcodePair& capcodes : series_.orphaned())
        console_.result(capcodes_text(capcodes, rising) + " still to be written");
    for (int k = 0; k < 2; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (series_.rising(k)) console_.result(std::string("Next ") + kCapcodeNames[i] + ": " + std::to_string(series_.next()[i]));
    }
}

// The file's image with the capcodes the series gave this pager.
PagerImage GangSession::image_for(const CapcodePair& capcodes) const {
    PagerImage image = image_;
    for (int k = 0; k < 2; ++k)
        if (series_.rising(k)) store_capcode(image, k, capcodes[static_cast<std::size_t>(k)]);
    return image;
}

}  // namespace

std::optional<GangContinuation> gang_continuation(const LogReading& log, std::string_view table_file) {
    const std::optional<SeriesPoint> point = series_continuation(log, table_file);
    if (!point) return std::nullopt;
    GangContinuation continuation{*point, {}};
    std::vector<const LogRecord*> series;
    for (const LogRecord& record : log.records)
        if (record.in_series() && record.table_file == table_file) series.push_back(&record);
    // What a pager of the series got, as far as the series sets it.
    const auto rising_of = [&](const LogRecord& record) {
        CapcodePair capcodes{};
        for (std::size_t k = 0; k < 2; ++k)
            if (point->auto_increase[k]) capcodes[k] = record.capcodes[k].value;
        return capcodes;
    };
    std::set<CapcodePair> written;
    for (const LogRecord* record : series) {
        if (!record->ok()) continue;
        written.insert(rising_of(*record));
        for (std::size_t k = 0; k < 2; ++k)
            if (point->auto_increase[k])
                continuation.point.next[k] = std::max(continuation.point.next[k], record->capcodes[k].value + 1);
    }
    // The series stops at the largest capcode, as single writing does.
    for (std::int32_t& next : continuation.point.next) next = std::min(next, kCapcodeMaxEntry);
    std::set<CapcodePair> owed;
    for (const LogRecord* record : series) {
        if (record->ok() || written.contains(rising_of(*record))) continue;
        CapcodePair capcodes = {record->capcodes[0].value, record->capcodes[1].value};
        if (owed.insert(rising_of(*record)).second) continuation.unwritten.push_back(capcodes);
    }
    std::sort(continuation.unwritten.begin(), continuation.unwritten.end());
    return continuation;
}

ExitStatus run_gang_command(const GangCommand& command, const GangParts& parts, Console& console) {
    ConsoleMessages messages(console);
    HeadlessWindow window(messages);
    const OpenedTable opened = window.open(command.file);
    if (!opened.result.ok) {
        console.complaint(command.file + ": " + opened.result.error.toStdString());
        return ExitStatus::Failed;
    }
    Records records(records_folder(QString::fromStdString(command.records_folder)),
                    [&console](const std::string& why) { console.trouble(why); });
    const std::string table_file = QFileInfo(QString::fromStdString(command.file)).fileName().toStdString();

    CapcodePair first = {capcode_value(opened.as_stored, 0), capcode_value(opened.as_stored, 1)};
    std::array<bool, 2> rising = command.auto_increase;
    std::optional<GangContinuation> continuation;
    if (command.continue_series) {
        continuation = gang_continuation(records.read_log(), table_file);
        if (!continuation) {
            console.complaint("the production log " + records.log_path().toStdString() + " holds no series from " +
                              table_file);
            return ExitStatus::Failed;
        }
        if (!rising[0] && !rising[1]) rising = continuation->point.auto_increase;
        for (std::size_t k = 0; k < 2; ++k)
            if (rising[k]) first[k] = continuation->point.next[k];
    }

    LogRecord logged;
    logged.operation = kLoggedGangPager;
    logged.link = "USB";
    logged.table_file = table_file;
    logged.auto_increase = rising;
    CapcodeSeries series(first, rising);
    if (continuation) series.take_back(continuation->unwritten);
    GangSession session(command, parts, console, messages, opened.as_stored, series, records,
                        logged, {window.model().band(), window.model().channel_khz(), window.model().pll_mutl(), {}});
    return session.run();
}

ExitStatus run_gang(const GangCommand& command, Console& console, LinkKind link) {
    if (link == LinkKind::Lpt) {
        console.complaint("this is the parallel-port build: it has no gang mode (gang programming needs USB boards)");
        return ExitStatus::Usage;
    }
    SystemPortList ports(command.ports, command.ports.empty());
    return run_gang_command(command, {ports, system_board_time}, console);
}

}  // namespace pagerprog::cli
