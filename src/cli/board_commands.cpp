#include "cli/commands.h"
#include "cli/records_commands.h"
#include "cli/table_file_fit.h"
#include "files/safe_save.h"
#include "files/write_place.h"
#include "ledger/pager_channel.h"
#include "model/window_synth.h"
#include "boards/board_kinds.h"
#include "boards/qt_machine_parts.h"
#include "records/wire_trace_file.h"
#include "files/qt_native_file_name.h"
#include "boards/board_kinds.h"

namespace pagerprog::cli {

namespace {

// The wire trace the command line was asked for; none without a file name.
// Why it cannot be written is a warning among the window's messages.
std::unique_ptr<WireTrace> trace_file(const std::string& path, MessageSink& messages) {
    if (path.empty()) return nullptr;
    return std::make_unique<WireTraceFile>(
        path, [&messages](const std::string& why) { messages.message(why, MessageSink::Icon::Warning); });
}

// A port named on the command line is the only one tried, and it is tried
// even when there is no such device, so that its open says why.
class NamedPort final : public SerialPortList {
public:
    explicit NamedPort(std::string name) : name_(std::move(name)) {}
    std::vector<std::string> port_names() override { return {name_}; }

private:
    std::string name_;
};

// The named port alone; none: the system's ports.
std::unique_ptr<SerialPortList> ports_to_try(const std::optional<std::string>& port) {
    if (port) return std::make_unique<NamedPort>(*port);
    return nullptr;
}

// Why the image read could not be saved, in the words shown; nothing when it was.
std::optional<std::string> save_read_image(const std::string& path, const PagerImage& image, const Form1Model& window) {
    const TableFileResult saved = write_table_file(path, image, window.band(), window.pll_mutl());
    if (saved.ok) return std::nullopt;
    return path + ": " + saved.error;
}

// The pager a write without rising capcodes puts into the ledger, under the
// series name given, else the table file's. The pagers of one run of more
// than one all hold the same capcodes: a group by design, so they are a
// series whose capcodes do not rise, shared by its pagers alone.
Dealing single_pager(const BoardCommand& command, const PagerImage& image, const Form1Model& window) {
    Dealing pager = single_write_pager(name_of(command.file), image, synth_of(window), {});
    SeriesOptions options;
    options.name = command.series;
    pager.series = series_name(options, pager.table_file);
    if (command.count > 1) pager.kind = DealingKind::Series;
    return pager;
}

}  // namespace

BoardMaker system_board(std::optional<std::string> port, std::string trace) {
    return [port, trace](PagerImage& working_image, MessageSink& messages,
                         ProgressView& progress) -> std::unique_ptr<Board> {
        MachineParts::Given given;
        given.own_port_list = ports_to_try(port);
        given.trace = trace_file(trace, messages);
        return board_kind(kBuildLinkKind)
            .make_board(std::make_unique<MachineParts>(messages, std::move(given)),
                        BoardViews{working_image, messages, progress});
    };
}

ExitStatus run_board_command(PendingOp op, const BoardCommand& command, const BoardMaker& make_board,
                             Console& console) {
    ConsoleMessages messages(console);
    RecordingMessages recording(messages);
    ConsoleProgress progress(console);
    TableSession window(messages);
    PagerImage image = window.model().pager_image();
    if (op == PendingOp::Read) {
        // A file that cannot be saved is found out before the pager is read.
        if (const SaveResult can = check_can_save(command.file); !can.ok) {
            console.complaint(command.file + ": " + can.error);
            return ExitStatus::Failed;
        }
        if (const auto unfit = unfit_file_to_replace(command.file, command.force)) {
            console.complaint(command.file + ": " + *unfit);
            return ExitStatus::Failed;
        }
        messages.hold_successes();
    } else {
        window.take_any_size(command.force);
        const OpenedTable opened = window.open(command.file);
        if (!opened.result.ok) {
            console.complaint(command.file + ": " + opened.result.error);
            return ExitStatus::Failed;
        }
        image = opened.as_stored;
    }
    CommandLineMain main(window, image);
    for (int k = 0; k < 2; ++k) main.set_auto_increase(k, command.auto_increase[static_cast<std::size_t>(k)]);
    Records records = command_records(command.records, console);
    std::unique_ptr<SeriesLedger> series;
    int count = command.count;
    if (op == PendingOp::Write &&
        (command.continue_series || command.auto_increase[0] || command.auto_increase[1] || !command.plan.empty())) {
        ExitStatus refused = ExitStatus::Success;
        series = open_write_series(command.records.folder, command.file,
                                   {command.series, command.continue_series, command.force, command.scan, command.plan},
                                   synth_of(window.model()), count, main, console, refused);
        if (!series) return refused;
        if (count == 0) count = static_cast<int>(series->dealer().listed_left());
    }
    std::unique_ptr<FleetUpdate> update;
    if (op == PendingOp::Write && !command.update_keeps.empty()) {
        ExitStatus refused = ExitStatus::Success;
        SeriesOptions options;
        options.name = command.series;
        update = FleetUpdate::open(command.records.folder, name_of(command.file),
                                   series_name(options, name_of(command.file)), main.working_image(),
                                   synth_of(window.model()), command.update_keeps, console, refused);
        if (!update) return refused;
    }
    std::unique_ptr<SingleWriteLedger> single;
    if (op == PendingOp::Write && !series && !update) {
        ExitStatus refused = ExitStatus::Success;
        single = SingleWriteLedger::open(command.records.folder, single_pager(command, main.working_image(), window.model()),
                                         command.replace, console, refused);
        if (!single) return refused;
    }
    const std::unique_ptr<Board> board = make_board(main.working_image(), recording, progress);
    if (!board->find_at_start()) return ExitStatus::Failed;
    ProgrammingSession session(main, *board, messages, console);
    OperationRecords operation_records(records, recording, board->sequences(), main,
                                       recorded_place(*board, command.file, window.model()));
    session.set_observer(&operation_records);
    session.set_series(series.get());
    session.set_single(single.get());
    session.set_update(update.get(), [&window] { return synth_of(window.model()); });
    switch (op) {
        case PendingOp::Read: {
            operation_records.hold_read_record();
            const ExitStatus read = session.read();
            if (read != ExitStatus::Success) return read;
            const auto failure = save_read_image(command.file, main.working_image(), window.model());
            operation_records.settle_read(failure);
            if (!failure) {
                messages.release_held();
                return ExitStatus::Success;
            }
            console.complaint(*failure);
            return ExitStatus::Failed;
        }
        case PendingOp::Write: return session.write(count);
        case PendingOp::Verify: break;
    }
    return session.verify();
}

}  // namespace pagerprog::cli
