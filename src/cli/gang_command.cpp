#include "cli/gang_command.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <set>

#include "cli/fleet_update.h"
#include "cli/graceful_stop.h"
#include "cli/records_commands.h"
#include "cli/table_session.h"
#include "files/file_identity.h"
#include "files/write_place.h"
#include "boards/board_kinds.h"
#include "gang/board_roster.h"
#include "image/capcode.h"
#include "ledger/pager_channel.h"
#include "link/usb/qt_serial_port_list.h"
#include "link/usb/usb_link.h"
#include "model/window_synth.h"
#include "link/sequence_texts.h"
#include "records/qt_operation_records.h"
#include "records/qt_records.h"

namespace pagerprog::cli {

namespace {

// How often the progress lines are redrawn while a round runs.
constexpr int kProgressTickMs = 100;
// What a gang's pagers are called in the production log.
constexpr const char* kLoggedGangPager = "gang pager";

// "1st capcode 1234, 2nd capcode 77", of the capcodes `named`.
std::string capcodes_text(const CapcodePair& capcodes, std::array<bool, 2> named = {true, true}) {
    std::string text;
    for (std::size_t k = 0; k < 2; ++k)
        if (named[k]) text += (text.empty() ? "" : ", ") + capcode_name(static_cast<int>(k)) + " " + std::to_string(capcodes[k]);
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

// Where a gang's pagers get their capcodes: dealt from a series; without
// one (no capcode rises) the file's own, held through a group; or, updating,
// each pager's own, held through the update.
struct GangLedger {
    SeriesLedger* series = nullptr;
    SingleWriteLedger* group = nullptr;
    FleetUpdate* update = nullptr;
};

// A board's pager in a round: its capcodes held in the ledger, and the image
// it is to hold.
struct RoundPager {
    CapcodeDeal deal;
    PagerImage image;
};

// What the board's pager came to, in the window's words.
std::string outcome_of(const BoardWrite& write) {
    std::vector<std::string> said = write.messages;
    if (write.lost) said.emplace_back(kBoardDisconnected.substr(kBoardDisconnected.find_first_not_of(' ')));
    return joined(said);
}

class GangSession {
public:
    // The pagers get `image` with the capcodes `ledger` gives them; updating,
    // each gets the image `ledger.update` makes of it, its channel as
    // `window` sees the image read.
    GangSession(const GangCommand& command, const GangParts& parts, Console& console, ConsoleMessages& messages,
                TableSession& window, const PagerImage& image, GangLedger ledger, Records& records, LogRecord logged,
                const SynthSettings& synth)
        : command_(command),
          parts_(parts),
          console_(console),
          messages_(messages),
          window_(window),
          image_(image),
          series_(ledger.series),
          group_(ledger.group),
          update_(ledger.update),
          records_(records),
          logged_(std::move(logged)),
          synth_(synth) {}

    ExitStatus run();

private:
    std::vector<std::string> boards_answering();
    // False when the round could not be dealt at all (the ledger is gone).
    bool run_round(const std::vector<std::string>& boards);
    std::vector<RoundPager> deal_round(const std::vector<std::string>& boards);
    std::vector<RoundPager> update_round(const std::vector<std::string>& boards);
    std::optional<RoundPager> update_pager(const std::string& port, const BoardRead& read);
    void finish_pager(const RoundPager& pager, const BoardWrite& write);
    void report(const CapcodeDeal& deal, const BoardWrite& write);
    void log(const RoundPager& pager, const BoardWrite& write);
    void draw_progress(const std::vector<std::string>& ports, const std::deque<SharedProgress>& progress) const;
    void show_next_capcodes();
    std::array<bool, 2> rising() const;
    PagerImage image_for(const CapcodePair& capcodes) const;

    const GangCommand& command_;
    const GangParts& parts_;
    Console& console_;
    ConsoleMessages& messages_;
    TableSession& window_;
    const PagerImage image_;
    SeriesLedger* series_;
    // Without rising capcodes: every board's pager holds the file's capcodes,
    // shared by the run's pagers as a group; null with a series.
    SingleWriteLedger* group_;
    FleetUpdate* update_;
    Records& records_;
    // What every pager's log line shares.
    const LogRecord logged_;
    // The window's synthesizer settings, for the frequency the log names.
    const SynthSettings synth_;
    BoardRoster roster_;
    // The boards' threads settle and log each pager as it ends.
    std::mutex finishing_;
    std::string ledger_trouble_;
    int written_ = 0;
    int rounds_run_ = 0;
    ExitStatus last_failure_ = ExitStatus::Success;
    bool last_round_without_boards_ = false;
    // The series has no capcode left for a board.
    bool exhausted_ = false;
};

ExitStatus GangSession::run() {
    const GracefulStop stop;
    if (command_.continue_series) {
        console_.result("Continuing the series of " + series_->dealer().run().series + ":");
        show_next_capcodes();
    }
    const int rounds = command_.rounds;
    for (int round = 1; round <= rounds && !exhausted_; ++round) {
        if (round > 1 && (GracefulStop::requested() ||
                          !console_.wait_for_enter("Attach a pager to every board for round " + std::to_string(round) +
                                                   " of " + std::to_string(rounds) + " and press Enter (q to stop): ")))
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
        if (!run_round(boards)) return ExitStatus::Failed;
        if (GracefulStop::requested()) break;
    }
    if (rounds > 1) {
        console_.result(std::to_string(written_) + " pagers written in " + std::to_string(rounds_run_) + " rounds.");
        show_next_capcodes();
    }
    if (GracefulStop::requested()) return ExitStatus::Interrupted;
    if (exhausted_) return ExitStatus::Refused;
    // An update's pager that failed is the technician's to attach again; a
    // series keeps its capcodes for the board's next round.
    const bool unwritten = update_ ? last_failure_ != ExitStatus::Success
                                   : series_ && (!series_->dealer().kept().empty() ||
                                                 !series_->dealer().orphaned().empty());
    return unwritten || last_round_without_boards_ ? last_failure_ : ExitStatus::Success;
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

// Each board's capcodes, reserved in the ledger before any pager is touched;
// a board refused (its pager's serial is in the series, or the series has
// no capcode left) sits the round out.
std::vector<RoundPager> GangSession::deal_round(const std::vector<std::string>& boards) {
    std::vector<RoundPager> pagers;
    if (!series_) {
        for (const std::string& port : boards) {
            if (const std::optional<CapcodeDeal> deal = group_->reserve(port, console_))
                pagers.push_back({*deal, image_});
            else
                last_failure_ = ExitStatus::Refused;
        }
        return pagers;
    }
    std::vector<CapcodeDeal> deals;
    CapcodeDealer& dealer = series_->dealer();
    dealer.start_round(boards);
    try {
        for (const std::string& port : boards) {
            std::string serial;
            if (series_->scanning()) {
                const std::optional<std::string> scanned = series_->scan_serial("the pager on " + port, console_);
                if (!scanned) break;
                serial = *scanned;
            }
            const DealOutcome outcome = dealer.deal(port, serial);
            for (const std::string& warning : outcome.warnings) messages_.message(warning, MessageSink::Icon::Warning);
            if (outcome.exhausted) {
                messages_.message(outcome.refusal, MessageSink::Icon::Warning);
                exhausted_ = true;
                break;
            }
            if (!outcome.deal) {
                console_.trouble(port + ": " + outcome.refusal);
                last_failure_ = ExitStatus::Refused;
                continue;
            }
            deals.push_back(*outcome.deal);
        }
    } catch (const LedgerError& error) {
        // Nothing is written on capcodes the ledger may not know of.
        console_.complaint(error.what());
        for (const CapcodeDeal& deal : deals) {
            try {
                dealer.give_back(deal);
            } catch (const LedgerError&) {
                // They stay reserved; the next run names them.
            }
        }
        throw;
    }
    for (const CapcodeDeal& deal : deals) pagers.push_back({deal, image_for(deal.capcodes)});
    return pagers;
}

// Each board's pager read, all at once, then (one board after another, as
// `update` takes its pagers) given the template with its kept fields and
// held in the ledger in place of its earlier entries. A pager that cannot be
// read, or whose kept capcodes another pager holds on the template's
// channel, is set aside untouched; the other boards go on.
std::vector<RoundPager> GangSession::update_round(const std::vector<std::string>& boards) {
    std::deque<SharedProgress> progress(boards.size());
    std::vector<BoardRead> reads(boards.size());
    on_board_threads(
        boards.size(),
        [&](std::size_t i) {
            try {
                reads[i] = read_pager(boards[i], progress[i], parts_.time);
            } catch (const std::exception& e) {
                reads[i].lost = true;
                reads[i].messages = {std::string("The board failed: ") + e.what()};
            }
        },
        [&] { draw_progress(boards, progress); }, kProgressTickMs);
    std::vector<RoundPager> pagers;
    for (std::size_t i = 0; i < boards.size(); ++i)
        if (std::optional<RoundPager> pager = update_pager(boards[i], reads[i])) pagers.push_back(std::move(*pager));
    return pagers;
}

// The read goes into the records as `update`'s own read does (a log line and
// a backup of the image read, with the window's settings before it takes
// the image), then the pager is composed and reserved.
std::optional<RoundPager> GangSession::update_pager(const std::string& port, const BoardRead& read) {
    const RecordedPlace place{logged_.link, [port] { return port; }, [this] { return logged_.table_file; },
                              [window = synth_of(window_.model())] { return window; }};
    records_.log(read_record(records_, read.passed ? &read.image : nullptr, outcome_of(read), place));
    if (!read.passed) {
        console_.trouble(port + ": " + outcome_of(read));
        if (read.lost) roster_.record_lost(port);
        last_failure_ = failure_of(read);
        return std::nullopt;
    }
    window_.model().take_read_image(read.image);
    const PagerImage updated = update_->image_for(read.image);
    const std::optional<CapcodeDeal> deal =
        update_->reserve(read.image, synth_of(window_.model()), updated, port, console_, true);
    if (!deal) {
        last_failure_ = ExitStatus::Refused;
        return std::nullopt;
    }
    return RoundPager{*deal, updated};
}

bool GangSession::run_round(const std::vector<std::string>& boards) {
    std::vector<RoundPager> pagers;
    try {
        pagers = update_ ? update_round(boards) : deal_round(boards);
    } catch (const LedgerError&) {
        return false;
    }
    std::vector<std::string> ports;
    for (const RoundPager& pager : pagers) ports.push_back(pager.deal.port);
    std::deque<SharedProgress> progress(pagers.size());
    std::vector<BoardWrite> writes(pagers.size());
    on_board_threads(
        pagers.size(),
        [&](std::size_t i) {
            // At the thread's edge: what goes wrong on one board fails that
            // board, never the whole gang.
            try {
                writes[i] = write_and_verify(ports[i], pagers[i].image, progress[i], parts_.time);
            } catch (const std::exception& e) {
                writes[i] = {false, true, {std::string("The board failed: ") + e.what()}};
            }
            finish_pager(pagers[i], writes[i]);
        },
        [&] { draw_progress(ports, progress); }, kProgressTickMs);

    int passed = 0;
    for (std::size_t i = 0; i < pagers.size(); ++i) {
        report(pagers[i].deal, writes[i]);
        if (writes[i].lost) roster_.record_lost(ports[i]);
        if (writes[i].passed)
            ++passed;
        else
            last_failure_ = failure_of(writes[i]);
    }
    if (!ledger_trouble_.empty()) {
        console_.complaint(ledger_trouble_);
        ledger_trouble_.clear();
    }
    written_ += passed;
    console_.result("Round " + std::to_string(rounds_run_) + ": " + std::to_string(passed) + " of " +
                    std::to_string(pagers.size()) + " pagers written.");
    show_next_capcodes();
    return true;
}

// As soon as a board's pager is verified: its outcome goes into the ledger
// and the production log, whatever the other boards are doing.
void GangSession::finish_pager(const RoundPager& pager, const BoardWrite& write) {
    const std::lock_guard<std::mutex> one_at_a_time(finishing_);
    if (series_) {
        try {
            series_->dealer().settle(pager.deal, write.passed);
        } catch (const LedgerError& error) {
            ledger_trouble_ = error.what();
        }
    } else if (const auto trouble = update_ ? update_->settle(pager.deal, write.passed)
                                            : group_->settle(pager.deal, write.passed)) {
        ledger_trouble_ = *trouble;
    }
    log(pager, write);
}

void GangSession::report(const CapcodeDeal& deal, const BoardWrite& write) {
    const std::string line = deal.port + ": " + capcodes_text(deal.capcodes) + ": " + outcome_of(write);
    if (write.passed)
        console_.result(line);
    else
        console_.trouble(line);
}

void GangSession::log(const RoundPager& pager, const BoardWrite& write) {
    LogRecord record = logged_;
    describe_image(record, pager.image, synth_);
    record.time = local_time_now();
    record.result = write.passed ? kLoggedOk : outcome_of(write);
    record.port = pager.deal.port;
    records_.log(record);
}

// One line per board: its port, then the programming window's caption and bar.
void GangSession::draw_progress(const std::vector<std::string>& ports,
                                const std::deque<SharedProgress>& progress) const {
    std::size_t width = 0;
    for (const std::string& port : ports) width = std::max(width, port.size());
    std::string lines;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const SharedProgress::Shown shown = progress[i].shown();
        std::string port = ports[i];
        port.resize(width, ' ');
        if (!lines.empty()) lines += '\n';
        lines += port + "  " + ConsoleProgress::line(shown.caption, shown.visible ? shown.value : 0, shown.maximum);
    }
    console_.draw_progress(lines);
}

// The capcodes still to be written, then (the last lines) those to continue with.
void GangSession::show_next_capcodes() {
    const std::array<bool, 2> rising = this->rising();
    if (!series_ || (!rising[0] && !rising[1])) return;
    const CapcodeDealer& dealer = series_->dealer();
    for (const auto& [port, capcodes] : dealer.kept())
        console_.result(port + " keeps " + capcodes_text(capcodes, rising) + " for its next round");
    for (const CapcodePair& capcodes : dealer.orphaned())
        console_.result(capcodes_text(capcodes, rising) + " still to be written");
    for (std::size_t k = 0; k < 2; ++k)
        if (rising[k]) console_.result("Next " + capcode_name(static_cast<int>(k)) + ": " + std::to_string(dealer.next()[k]));
}

std::array<bool, 2> GangSession::rising() const {
    return series_ ? series_->dealer().run().rising : std::array<bool, 2>{};
}

// The file's image with the capcodes the series gave this pager.
PagerImage GangSession::image_for(const CapcodePair& capcodes) const {
    PagerImage image = image_;
    for (int k = 0; k < 2; ++k)
        if (rising()[static_cast<std::size_t>(k)]) store_capcode(image, k, capcodes[static_cast<std::size_t>(k)]);
    return image;
}

}  // namespace

ExitStatus run_gang_command(const GangCommand& command, const GangParts& parts, Console& console) {
    ConsoleMessages messages(console);
    TableSession window(messages);
    const OpenedTable opened = window.open(command.file);
    if (!opened.result.ok) {
        console.complaint(command.file + ": " + opened.result.error);
        return ExitStatus::Failed;
    }
    Records records = command_records({command.records_folder}, console);
    const std::string table_file = name_of(command.file);

    std::unique_ptr<SeriesLedger> series;
    std::unique_ptr<SingleWriteLedger> group;
    std::unique_ptr<FleetUpdate> update;
    const SynthSettings synth = synth_of(window.model());
    if (!command.update_keeps.empty()) {
        ExitStatus refused = ExitStatus::Success;
        SeriesOptions options;
        options.name = command.series;
        update = FleetUpdate::open(command.records_folder, table_file, series_name(options, table_file),
                                   opened.as_stored, synth, command.update_keeps, console, refused);
        if (!update) return refused;
    } else if (command.continue_series || command.auto_increase[0] || command.auto_increase[1] || !command.plan.empty()) {
        ExitStatus refused = ExitStatus::Success;
        const std::optional<SeriesRun> run = table_run(
            opened.as_stored, synth, table_file,
            {command.series, command.continue_series, command.force, command.scan, command.plan}, command.auto_increase,
            static_cast<int>(command.ports.size()), console, refused);
        if (!run) return refused;
        series = SeriesLedger::open(command.records_folder, *run, command.scan, console, refused);
        if (!series) return refused;
    } else {
        ExitStatus refused = ExitStatus::Success;
        Dealing pager = single_write_pager(table_file, opened.as_stored, synth, {});
        SeriesOptions options;
        options.name = command.series;
        pager.series = series_name(options, table_file);
        pager.kind = DealingKind::Series;  // a group: its pagers share every capcode
        group = SingleWriteLedger::open(command.records_folder, pager, false, console, refused);
        if (!group) return refused;
    }

    LogRecord logged;
    logged.operation = kLoggedGangPager;
    logged.link = board_kind(kBuildLinkKind).name;
    logged.table_file = table_file;
    logged.auto_increase = series ? series->dealer().run().rising : std::array<bool, 2>{};
    GangSession session(command, parts, console, messages, window, opened.as_stored,
                        {series.get(), group.get(), update.get()}, records, logged, synth);
    return session.run();
}

ExitStatus run_gang(const GangCommand& command, Console& console, LinkKind link) {
    if (const std::string_view refusal = board_kind(link).gang_refusal; !refusal.empty()) {
        console.complaint(refusal);
        return ExitStatus::Usage;
    }
    SystemPortList ports(command.ports, command.ports.empty());
    return run_gang_command(command, {ports, system_board_time}, console);
}

}  // namespace pagerprog::cli
