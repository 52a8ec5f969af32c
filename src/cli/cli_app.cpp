/*
 * Parses a command line into one command from a fixed table and runs it. Each table row names the
 * command, its positional file names, its options and a function that turns the parsed values into
 * a call. run_cli looks up the word after the program name, builds a QCommandLineParser from that
 * row, answers --help and --version itself, and checks the number of positional arguments. Only
 * then does it call the row's function. Any UsageError thrown inside that function comes back as
 * the error text plus a hint to the command's help, with the usage exit code.
 */
#include "cli/cli_app.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "cli/gang_command.h"
#include "cli/labels_command.h"
#include "cli/ledger_command.h"
#include "cli/page_command.h"
#include "cli/set_edits.h"
#include "cli/table_file_fit.h"
#include "files/qt_native_file_name.h"
#include "image/capcode.h"
#include "image/kept_fields.h"
#include "boards/board_kinds.h"
#include "version/version.h"

namespace pagerprog::cli {

namespace {

// A command line that cannot be run as given, shown with the hint to the
// command's help.
struct UsageError {
    // The complaint shown first. It may be thrown from anywhere inside a command's run function,
    // and only run_cli catches it.
    std::string text;
};

// What a run function receives. It refers to the parser owned by run_cli, so it must not outlive
// that call.
struct Arguments {
    const QCommandLineParser& parser;
    // run_cli checks this count against Command::files before any run function is called, so run
    // functions index files[0] and files[1] without checking. The exception is a command with
    // files_optional, which may get none.
    QStringList files;  // the positional arguments after the command
};

// One option of a command. build_parser turns it into a QCommandLineOption, and an option named
// output also gets the short name -o.
struct OptionSpec {
    const char* name;
    const char* description;
    // Non-null gives the option a value, shown under this name in the help. Null makes it a switch
    // that is only tested with isSet.
    const char* value;  // nullptr for a switch
};

struct Command {
    const char* name;
    const char* summary;
    // Each entry becomes a positional argument in the help. The entry count is also the exact
    // number of positionals run_cli demands.
    std::vector<std::pair<const char*, const char*>> files;  // positional name, description
    std::vector<OptionSpec> options;
    // Returns the status that run_cli maps to the exit code. It may throw UsageError for values
    // the parser itself accepted.
    std::function<ExitStatus(const Arguments&, Console&)> run;
    // The positional arguments may be left out (`ledger` alone, `ledger settle`).
    bool files_optional = false;
};

// Listed by the commands that can print JSON. format_of reads it.
constexpr OptionSpec kJson{"json", "Print JSON instead of text.", nullptr};
// Only board_options adds this, and only for links that take a port name. The gang command takes
// --ports instead.
constexpr OptionSpec kPort{"port", "The serial port of the board (for example /dev/ttyUSB0); without it every "
                                   "serial port the system lists is tried.", "port"};

constexpr OptionSpec kRecords{"records", "Keep the records (production log, backups, capcode ledger) in this folder "
                                         "instead of the per-user one; a postgresql:// URL keeps the capcode ledger in "
                                         "that database, shared by several stations.", "dir|url"};
constexpr OptionSpec kTrace{"trace", "Write every exchange with the board to this file, one line each.", "file"};
// These three specs share the name "force" with different help texts. Each command lists at most
// one of them, and every reader looks it up by the name "force".
constexpr OptionSpec kForce{"force", "Take a file that is not 76 to 78 bytes long all the same.", nullptr};
constexpr OptionSpec kReadForce{"force", "Replace a file that is not a table file all the same.", nullptr};
constexpr OptionSpec kSeriesForce{"force", "Take a file that is not 76 to 78 bytes long all the same, and deal capcodes "
                                           "the series has dealt before (the pagers that had them no longer do).",
                                  nullptr};
constexpr OptionSpec kPlan{"plan", "Deal the capcodes of a customer's list (CSV with the header capcode1,capcode2,holder) "
                                   "in its order, one pager a line; with write and no --count, the whole list.", "file"};
constexpr OptionSpec kSeries{"series", "The capcode series to deal from (without it: the table file's name).", "name"};
constexpr OptionSpec kScan{"scan", "Read each pager's serial number (a barcode scanner types it, ending with Enter) "
                                   "before its write, and keep it with its capcodes.", nullptr};

// Every value as the bytes it was given: a file name is opened as named,
// and text is UTF-8 as before.
std::string text(const QString& s) { return native_name_of_text(s); }

// The text format is used unless --json was given.
Format format_of(const Arguments& args) { return args.parser.isSet("json") ? Format::Json : Format::Text; }

// The options of the commands that talk to the board. The port options
// exist only where the board sits on a serial port.
std::vector<OptionSpec> board_options(std::vector<OptionSpec> options) {
    // Put first so the port leads the command's options in the help. Records and trace are
    // appended after the command's own options.
    if (board_kind(kBuildLinkKind).takes_port_name) options.insert(options.begin(), kPort);
    options.insert(options.end(), {kRecords, kTrace});
    return options;
}

// The value of --records, which is empty when the option is absent.
RecordsOptions records_of(const Arguments& args) { return {text(args.parser.value("records"))}; }

BoardMaker board_of(const Arguments& args) {
    std::optional<std::string> port;
    // A port is passed only when the link kind takes one and --port was given. Otherwise it stays
    // empty, which the option's help describes as trying every listed serial port.
    if (board_kind(kBuildLinkKind).takes_port_name && args.parser.isSet("port")) port = text(args.parser.value("port"));
    return system_board(port, text(args.parser.value("trace")));
}

// toInt fails on text that is not a number or does not fit an int. "abc" sets ok false, and "0"
// parses but is below 1, so both throw the refusal. The refusal pointer is copied into
// UsageError's std::string at the throw.
int positive_count(const QString& value, const char* refusal = "--count takes a whole number of pagers, 1 or more") {
    bool ok = false;
    const int count = value.toInt(&ok);
    if (!ok || count < 1) throw UsageError{refusal};
    return count;
}

// Turns --auto-increase into one flag per capcode box. "1,2" raises both boxes and "2" gives
// {false, true]. "1,1" only sets the first flag again. A trailing comma, as in "1,", yields an
// empty item that is refused, like "3" is.
std::array<bool, 2> capcodes_to_raise(const QString& value) {
    std::array<bool, 2> raise{};
    for (const QString& item : value.split(',')) {
        const QString k = item.trimmed();
        if (k != "1" && k != "2") throw UsageError{"--auto-increase takes 1, 2 or 1,2"};
        // The text "1" selects index 0 and "2" selects index 1. The check above guarantees the
        // index is in range.
        raise[static_cast<std::size_t>(k.toInt() - 1)] = true;
    }
    return raise;
}

// The edits in the order they were given, whatever their options.
std::vector<Edit> edits_in_order(const QCommandLineParser& parser) {
    // Edits must apply in the order typed, across different options. Grouping by option would lose
    // that order.
    std::vector<Edit> edits;
    std::map<QString, int> taken;
    // optionNames lists each occurrence in the order given, so a repeated option appears once per
    // use. values(name) holds that option's values in the same order. For "--capcode 1=5 --band 2
    // --capcode 2=6", the names are capcode, band, capcode, and the counter in taken hands the
    // second capcode values[1].
    for (const QString& name : parser.optionNames()) {
        const QStringList values = parser.values(name);
        const int i = taken[name]++;
        // A switch appears in optionNames but has no values, so its index is already past the end.
        if (i >= values.size()) continue;  // a switch such as --help
        const ParsedEdit parsed = parse_edit(text(name), text(values[i]));
        // parse_edit's error text becomes the usage complaint, so one bad edit stops the command
        // before any edit is applied.
        if (!parsed.edit) throw UsageError{parsed.error};
        edits.push_back(*parsed.edit);
    }
    return edits;
}

ExitStatus run_board(PendingOp op, const Arguments& args, BoardCommand command, Console& console) {
    // Records and force come from the options for every board command. This overwrites any force a
    // caller set, which is read from the same switch anyway.
    command.records = records_of(args);
    command.force = args.parser.isSet("force");
    return run_board_command(op, command, board_of(args), console);
}

// Runs `command` on the table file it names only when that looks like one.
ExitStatus on_table_file(const Arguments& args, Console& console, const std::function<ExitStatus()>& command) {
    // The first positional is the table file for every command that goes through here. read never
    // comes here, because its file is the output.
    const std::string path = text(args.files[0]);
    // unfit_table_file returns a reason only when the file will not do, and --force is passed to
    // it to relax its checks. A reason means the command is never run and the status is Failed
    // rather than a usage error.
    if (const auto why = unfit_table_file(path, args.parser.isSet("force"))) {
        console.complaint(path + ": " + *why);
        return ExitStatus::Failed;
    }
    return command();
}

// The file, the boards, the rounds and the records of a gang's command line.
GangCommand gang_boards_of(const Arguments& args) {
    GangCommand command;
    command.file = text(args.files[0]);
    // Empty items are skipped and each port is trimmed, so "a, ,b" gives the ports a and b. "a,
    // ,b" keeps a blank item after trimming only if it holds spaces, which is then pushed as an
    // empty port.
    for (const QString& port : args.parser.value("ports").split(',', Qt::SkipEmptyParts))
        command.ports.push_back(text(port.trimmed()));
    // Rounds stay at the command's default unless --rounds is given, and then they must be a whole
    // number of 1 or more.
    if (args.parser.isSet("rounds"))
        command.rounds = positive_count(args.parser.value("rounds"), "--rounds takes a whole number of rounds, 1 or more");
    command.records_folder = records_of(args).folder;
    command.series = text(args.parser.value("series"));
    command.force = args.parser.isSet("force");
    return command;
}

GangCommand gang_command_of(const Arguments& args) {
    // Reuses the board and record settings that gang update also needs, then adds the write-only
    // options.
    GangCommand command = gang_boards_of(args);
    if (args.parser.isSet("auto-increase")) command.auto_increase = capcodes_to_raise(args.parser.value("auto-increase"));
    command.continue_series = args.parser.isSet("continue");
    command.scan = args.parser.isSet("scan");
    command.plan = text(args.parser.value("plan"));
    return command;
}

// --keep's fields, after the capcodes, their enable flags and the password.
std::vector<const FieldSpec*> update_keeps_of(const Arguments& args) {
    std::string unknown;
    // kept_fields parses the comma list and, on failure, puts the name it did not know into
    // unknown for the message.
    const auto kept = kept_fields(text(args.parser.value("keep")), unknown);
    if (!kept) throw UsageError{"--keep: no field is named " + unknown + " (pagerprog-cli show lists them)"};
    return *kept;
}

// `update --ports`: the gang's rounds, each board's pager updated.
ExitStatus run_gang_update(const Arguments& args, Console& console) {
    // These options belong to a single board. With --ports they are refused rather than quietly
    // ignored.
    for (const char* single : {"port", "count", "trace"})
        if (args.parser.isSet(single))
            throw UsageError{std::string("--") + single + " is for one board, not with --ports"};
    GangCommand command = gang_boards_of(args);
    // This covers --ports given with nothing but commas or blanks.
    if (command.ports.empty()) throw UsageError{"--ports takes the boards' serial ports, comma-separated"};
    command.update_keeps = update_keeps_of(args);
    return run_gang(command, console);
}

std::int32_t capcode_of(const QString& value, const char* option) {
    bool ok = false;
    // Parsing as long long lets values above the int range reach the range check instead of
    // failing as non-numbers. Text that is not a number, negatives and values above
    // kCapcodeMaxEntry all throw with the option's name.
    const long long capcode = value.toLongLong(&ok);
    if (!ok || capcode < 0 || capcode > kCapcodeMaxEntry)
        throw UsageError{std::string(option) + " takes a capcode, 0 to " + std::to_string(kCapcodeMaxEntry)};
    return static_cast<std::int32_t>(capcode);
}

ExitStatus run_ledger_command(const Arguments& args, Console& console) {
    // The ledger row has one positional and is marked optional, so run_cli lets through either no
    // word or exactly one.
    const QStringList& words = args.files;
    if (words.isEmpty()) {
        // With no word this is a query. Its serial and capcode filters start empty and are set
        // only by --find and --find-capcode below.
        LedgerQuery query{records_of(args), text(args.parser.value("series")), format_of(args),
                          args.parser.isSet("history"), std::nullopt, std::nullopt};
        if (args.parser.isSet("find")) query.serial = text(args.parser.value("find"));
        if (args.parser.isSet("find-capcode")) query.capcode = capcode_of(args.parser.value("find-capcode"), "--find-capcode");
        query.csv = args.parser.isSet("csv");
        return run_ledger(query, console);
    }
    if (words[0] == "channel") {
        // All three options are required together, so a missing one is reported before any value
        // is parsed.
        if (!args.parser.isSet("id") || !args.parser.isSet("frequency") || !args.parser.isSet("baud"))
            throw UsageError{"ledger channel needs --id N --frequency MHZ --baud 512|1200|2400"};
        bool id_ok = false;
        const qint64 id = args.parser.value("id").toLongLong(&id_ok);
        const auto hz = hz_of_mhz(text(args.parser.value("frequency")));
        const QString baud = args.parser.value("baud");
        // The id must be a whole number of 1 or more, the frequency must parse through hz_of_mhz
        // (for example "152.875"), and the baud must be exactly one of the three listed texts.
        if (!id_ok || id < 1) throw UsageError{"--id takes the pager's number in the ledger, as a refusal names it"};
        if (!hz) throw UsageError{"--frequency takes the receive frequency in MHz, for example 152.875"};
        if (baud != "512" && baud != "1200" && baud != "2400") throw UsageError{"--baud takes 512, 1200 or 2400"};
        // The baud text already matched one of three numbers, so toInt cannot fail here.
        return run_ledger_channel(records_of(args), id, Channel{*hz, baud.toInt()}, console);
    }
    if (words[0] == "start-without-log") return run_ledger_start_without_log(records_of(args), console);
    // Any word other than the three named subcommands is a usage error. The settle form is handled
    // by the code that follows.
    if (words[0] != "settle") throw UsageError{"ledger takes no word but settle, channel or start-without-log"};
    if (!args.parser.isSet("series") || !args.parser.isSet("capcode") || !args.parser.isSet("as"))
        throw UsageError{"ledger settle needs --series NAME --capcode N --as passed|failed"};
    const std::string as = text(args.parser.value("as"));
    // Only the exact words passed and failed are accepted, and they map onto the two settled
    // dealing states.
    if (as != "passed" && as != "failed") throw UsageError{"--as takes passed or failed"};
    return run_ledger_settle(records_of(args), text(args.parser.value("series")),
                             capcode_of(args.parser.value("capcode"), "--capcode"),
                             as == "passed" ? DealingState::Passed : DealingState::Failed, console);
}

// The sheet of --sheet or --size, the default sheet without either.
labels::Sheet sheet_of(const Arguments& args) {
    // --sheet and --size are alternatives. --size makes a roll of that label size, and with
    // neither option the first known sheet is used.
    if (args.parser.isSet("sheet") && args.parser.isSet("size")) throw UsageError{"give --sheet or --size, not both"};
    if (args.parser.isSet("size")) {
        const auto size = labels::parse_size(text(args.parser.value("size")));
        if (!size) throw UsageError{"--size takes the label's width and height in millimetres, for example 62x29"};
        return labels::roll_of(*size);
    }
    const std::string name = args.parser.isSet("sheet") ? text(args.parser.value("sheet")) : labels::known_sheets().front().name;
    const auto sheet = labels::sheet_named(name);
    // The complaint lists the known sheet names so the user can pick one.
    if (!sheet) throw UsageError{"unknown sheet " + name + ": the sheets are " + labels::sheet_names_text()};
    return *sheet;
}

// --start N: the place of the first label, 1 being the sheet's top left.
int places_skipped(const Arguments& args, const labels::Sheet& sheet) {
    if (!args.parser.isSet("start")) return 0;
    // One message serves both a roll and an out-of-range place. It is built before parsing because
    // positive_count also uses it for non-numbers.
    const std::string refusal = sheet.is_roll() ? "--start is for sheets of labels: a roll has one label a page"
                                                : "--start takes a place on the sheet, 1 to " + std::to_string(sheet.places());
    const int start = positive_count(args.parser.value("start"), refusal.c_str());
    // A roll refuses any --start, even 1. On a sheet of 21 places, --start 5 passes and skips 4
    // places, while --start 22 is refused.
    if (start > sheet.places() || sheet.is_roll()) throw UsageError{refusal};
    return start - 1;
}

ExitStatus run_labels_command(const Arguments& args, Console& console) {
    // Without --output the command is refused before anything else is checked.
    if (!args.parser.isSet("output")) throw UsageError{"labels needs -o FILE.pdf or -o FOLDER/"};
    LabelsCommand command;
    command.records = records_of(args);
    command.filter.series = text(args.parser.value("series"));
    command.filter.from = text(args.parser.value("from"));
    // --from is checked only when given. An empty from filter is passed on otherwise.
    if (args.parser.isSet("from") && !labels::is_ledger_time(command.filter.from))
        throw UsageError{"--from takes a day (2024-05-01) or a time in UTC (2024-05-01T10:30)"};
    // --serial may be repeated, and each one is kept in the order given.
    for (const QString& serial : args.parser.values("serial")) command.filter.serials.push_back(text(serial));
    command.plan = text(args.parser.value("plan"));
    command.sheet = sheet_of(args);
    command.skipped = places_skipped(args, command.sheet);
    command.output = text(args.parser.value("output"));
    return run_labels(command, console);
}

ExitStatus run_handover_command(const Arguments& args, Console& console) {
    // Both --series and --output are required. The series is checked first, so its message wins
    // when both are missing.
    if (!args.parser.isSet("series")) throw UsageError{"handover needs --series NAME"};
    if (!args.parser.isSet("output")) throw UsageError{"handover needs -o FILE.pdf"};
    return run_handover({records_of(args), text(args.parser.value("series")), text(args.parser.value("output"))},
                        console);
}

const std::vector<Command>& commands() {
    // Built once, on the first call, and kept for the program's life. Its order is the order of
    // the command list in the overview and of the search in find_command.
    static const std::vector<Command> all = {
        {"show", "Show every field of a table file in the window's words, then its bytes.",
         {{"file", "The table file (*.tbl)."}},
         {kJson},
         [](const Arguments& a, Console& c) { return run_show(text(a.files[0]), format_of(a), c); }},
        {"diff", "Name the fields in which two table files differ (exit status 1 when they do).",
         {{"a", "The first table file."}, {"b", "The second table file."}},
         {kJson},
         [](const Arguments& a, Console& c) { return run_diff(text(a.files[0]), text(a.files[1]), format_of(a), c); }},
        {"set", "Edit a table file as in the window, in the order given; a new file starts from the window's "
                "start-up settings.",
         {{"file", "The table file (*.tbl), created when missing."}},
         {{"band", "Choose the band: its number 0 to 5 or its list text (for example 137-175MHz).", "band"},
          {"spacing", "Choose the channel spacing of band 4 or 5 (for example 6.25KHz or Auto).", "entry"},
          {"frequency", "Type the frequency in 10-Hz units (15300000 is 153 MHz).", "text"},
          {"capcode", "Type capcode K (1 to 4), for example 1=1234.", "K=value"},
          {"capcode-enable", "Tick (1) or clear (0) capcode K.", "K=0|1"},
          {"logo", "Type the power-up logo (0-9, blank, U, -, [ and ]).", "text"},
          {"password", "Type the pager's password.", "text"},
          {"lock", "Type the lock code.", "text"},
          {"option", "Set any field by its name as `show` lists it: a check box 1/0 or on/off, a list by its "
                     "entry, a code box in hexadecimal.", "name=value"},
          kForce},
         [](const Arguments& a, Console& c) {
             // The file is checked as a table file, honouring --force, before the edits are parsed
             // and applied.
             return on_table_file(a, c, [&] { return run_set(text(a.files[0]), edits_in_order(a.parser), c); });
         }},
        {"read", "Read the pager into a table file.",
         {},
         board_options({{"output", "The table file to write.", "file"}, kReadForce}),
         [](const Arguments& a, Console& c) {
             // read writes its table file, so it skips the on_table_file check. Its --force
             // reaches the run as command.force through run_board.
             if (!a.parser.isSet("output")) throw UsageError{"read needs -o FILE"};
             return run_board(PendingOp::Read, a, {text(a.parser.value("output"))}, c);
         }},
        {"write", "Write a table file into the pager and verify it; with --count, a series of pagers.",
         {{"file", "The table file to write."}},
         board_options({{"count", "Write N pagers, waiting for Enter before each after the first.", "N"},
                        {"auto-increase", "Raise the 1st, the 2nd or both capcodes by one after each pager.", "1,2"},
                        {"continue", "Start from the capcodes after the highest the series has dealt, as the capcode "
                                     "ledger has it (capcodes that failed and were never written since go first).",
                         nullptr},
                        kSeries, kScan, kSeriesForce, kPlan,
                        {"replace", "Write capcodes another pager on the channel holds all the same, into a pager "
                                    "that replaces that one (lost or broken): the ledger marks it superseded.",
                         nullptr}}),
         [](const Arguments& a, Console& c) {
             BoardCommand command{text(a.files[0])};
             if (a.parser.isSet("count")) command.count = positive_count(a.parser.value("count"), "--count takes a whole number of pagers, 1 or more");
             if (a.parser.isSet("auto-increase")) command.auto_increase = capcodes_to_raise(a.parser.value("auto-increase"));
             command.continue_series = a.parser.isSet("continue");
             command.series = text(a.parser.value("series"));
             command.force = a.parser.isSet("force");
             command.scan = a.parser.isSet("scan");
             command.plan = text(a.parser.value("plan"));
             command.replace = a.parser.isSet("replace");
             // A plan without --count sets the count to 0. Going by --plan's help, that means the
             // whole list rather than one pager.
             if (!command.plan.empty() && !a.parser.isSet("count")) command.count = 0;
             return on_table_file(a, c, [&] { return run_board(PendingOp::Write, a, command, c); });
         }},
        {"update", "Re-program the attached pagers from a template, each keeping its capcodes, their enable "
                   "flags and its password: each pager is read, then written and verified.",
         {{"file", "The template table file."}},
         board_options({{"count", "Update N pagers, waiting for Enter before each after the first.", "N"},
                        {"keep", "Keep these fields of each pager too, by their names as `show` lists them.",
                         "f1,f2,..."},
                        {"ports", "Update a pager on every one of these boards at once (serial ports, "
                                  "comma-separated), round after round.", "P1,P2,..."},
                        {"rounds", "With --ports: update N rounds, waiting for Enter before each after the first.",
                         "N"},
                        kSeries, kForce}),
         [](const Arguments& a, Console& c) {
             // --ports sends update to the gang path. --rounds is refused only on the single-board
             // path, where --count takes its place.
             if (a.parser.isSet("ports")) return on_table_file(a, c, [&] { return run_gang_update(a, c); });
             if (a.parser.isSet("rounds")) throw UsageError{"--rounds is for --ports; one board takes --count"};
             BoardCommand command{text(a.files[0])};
             if (a.parser.isSet("count")) command.count = positive_count(a.parser.value("count"), "--count takes a whole number of pagers, 1 or more");
             command.series = text(a.parser.value("series"));
             // --keep is parsed even when absent, so an unknown field name is refused before the
             // board is touched.
             command.update_keeps = update_keeps_of(a);
             return on_table_file(a, c, [&] { return run_board(PendingOp::Write, a, command, c); });
         }},
        {"gang", "Write and verify a pager on every board at once, round after round, the capcodes rising "
                 "across the boards.",
         {{"file", "The table file to write."}},
         {{"ports", "The boards' serial ports, comma-separated, in the order their capcodes rise; without it "
                    "every serial port the system lists that answers.", "P1,P2,..."},
          {"rounds", "Program N rounds, waiting for Enter before each after the first.", "N"},
          {"auto-increase", "Raise the 1st, the 2nd or both capcodes by one from pager to pager.", "1,2"},
          {"continue", "Go on with the series where the capcode ledger says it stopped.", nullptr},
          kSeries, kScan, kSeriesForce, kPlan, kRecords},
         [](const Arguments& a, Console& c) {
             // gang reads no --port or --trace, because its options are not built with
             // board_options.
             return on_table_file(a, c, [&] { return run_gang(gang_command_of(a), c); });
         }},
        {"verify", "Check the pager against a table file (exit status 1 when they differ).",
         {{"file", "The table file to compare with."}},
         board_options({kForce}),
         [](const Arguments& a, Console& c) {
             return on_table_file(a, c, [&] { return run_board(PendingOp::Verify, a, {text(a.files[0])}, c); });
         }},
        {"log", "Show the last entries of the production log.",
         {},
         {{"last", "Show the last N entries (10 without it).", "N"}, kJson, kRecords},
         [](const Arguments& a, Console& c) {
             // Without --last the last 10 entries are shown. A value below 1 or one that is not a
             // number is refused.
             const std::size_t last = a.parser.isSet("last")
                                          ? static_cast<std::size_t>(positive_count(a.parser.value("last"),
                                                                                    "--last takes a whole number, 1 or more"))
                                          : 10;
             return run_log(records_of(a), last, format_of(a), c);
         }},
        {"ledger", "Show the capcode series: next capcodes, pagers passed, failed and unsettled; `ledger settle` "
                   "settles an unsettled capcode by hand; `ledger channel` names the channel of a pager kept "
                   "without one; `ledger start-without-log` starts a new ledger without a production log that "
                   "cannot be read.",
         {{"settle", "settle: settle --capcode of --series by hand, --as passed or failed; channel: give pager --id "
                     "its --frequency and --baud; or start-without-log."}},
         {{"series", "Only this series (with settle: the series of the capcode).", "name"},
          {"history", "List every dealing in order.", nullptr},
          {"find", "The dealings of the pager with this serial number.", "serial"},
          {"find-capcode", "The dealings of this capcode.", "N"},
          {"capcode", "settle: the capcode to settle.", "N"},
          {"as", "settle: passed or failed.", "state"},
          {"csv", "The hand-over list for the customer's paging terminal: every pager (of --series) as CSV with "
                  "its serial, holder, capcodes and enable flags, frequency in Hz, baud rate, state, station and "
                  "time.", nullptr},
          {"id", "channel: the pager's number in the ledger.", "N"},
          {"frequency", "channel: the pager's receive frequency in MHz.", "MHZ"},
          {"baud", "channel: the pager's baud rate, 512, 1200 or 2400.", "baud"},
          kJson, kRecords},
         run_ledger_command,
         true},
        {"labels", "Make a label for every passed pager of the capcode ledger: its capcodes, serial, holder and "
                   "channel, and a QR code of its capcodes and serial.",
         {},
         {{"series", "Only the pagers of this series.", "name"},
          {"plan", "Only the pagers dealt from this customer's list (CSV with the header capcode1,capcode2,holder).",
           "file"},
          {"from", "Only the pagers dealt from this day or time on (UTC, 2024-05-01 or 2024-05-01T10:30).", "time"},
          {"serial", "Only the pager with this serial number; repeat for more.", "S"},
          {"sheet", "The sheet of labels (a4-3x7 without it): a4-3x7, a4-3x8, a4-2x7, letter-3x7, letter-3x8, "
                    "letter-2x7, or roll-62x29 for a label printer.", "name"},
          {"size", "A roll of labels of this size in millimetres, one a page, instead of a sheet.", "WxH"},
          {"start", "Put the first label in place N of the first sheet (counted across, then down), the places "
                    "before it used already.", "N"},
          {"output", "The PDF file to write; a folder ending in / gets a PNG and an SVG for each label.", "file"},
          kRecords},
         run_labels_command},
        {"handover", "Make the hand-over sheet of a series for the customer: its passed pagers as a table, its totals "
                     "and its unsettled pagers, as a PDF.",
         {},
         {{"series", "The series.", "name"},
          {"output", "The PDF file to write.", "file"},
          kRecords},
         run_handover_command},
        {"page", "Make the test page of a table file's pager (its enabled capcodes, baud rate and polarity) as a "
                 "WAV file for a transmitter.",
         {{"file", "The table file (*.tbl) of the pager."}},
         {{"message", "The digits to send: 0-9, space, U, -, [ and ] (may be empty).", "text"},
          {"output", "The WAV file to write.", "file"},
          {"capcode", "Page capcode K (1 to 4) of the file, enabled or not; repeat for more.", "K"},
          {"address", "Page any address from 0 to 2097151; repeat for more.", "N"},
          {"function", "The function bits, 0 to 3 (default 0, numeric).", "F"},
          {"baud", "512, 1200 or 2400 instead of the file's baud rate.", "baud"},
          {"polarity", "normal or invert instead of the file's polarity.", "polarity"},
          {"rate", "Samples a second of the WAV file (default 48000).", "Hz"},
          {"repeat", "Send the whole transmission N times (1 to 20).", "N"},
          kForce, kRecords},
         [](const Arguments& a, Console& c) {
             // The page options are parsed and checked as a group. The first problem comes back as
             // the usage error.
             ParsedPageOptions parsed = parse_page_options(a.parser);
             if (!parsed.options) throw UsageError{parsed.error};
             // The records folder is taken from --records like the other commands, not parsed with
             // the page options.
             parsed.options->records_folder = records_of(a).folder;
             return on_table_file(a, c, [&] { return run_page(text(a.files[0]), *parsed.options, c); });
         }},
    };
    return all;
}

// The match is by exact name. Words such as --help find nothing, and run_cli then handles them
// itself.
const Command* find_command(const QString& name) {
    for (const Command& command : commands())
        if (name == QLatin1String(command.name)) return &command;
    return nullptr;
}

// Printed both for a bare --version and for --version after a command.
std::string version_line() { return std::string(kProgramName) + " " + PAGERPROG_VERSION; }

std::string overview() {
    std::string text = std::string("Usage: ") + kProgramName +
                       " COMMAND [options]\n\nThe pager programmer's companion for scripted bench work.\n\nCommands:\n";
    // Each name is padded to the longest name plus two spaces so the summaries line up. With
    // "handover" as the longest at 8 characters, "set" is padded to 10 characters.
    std::size_t widest = 0;
    for (const Command& command : commands()) widest = std::max(widest, std::string_view(command.name).size());
    for (const Command& command : commands()) {
        std::string name = command.name;
        name.resize(widest + 2, ' ');
        text += "  " + name + command.summary + "\n";
    }
    // These exit codes are the text's promise. The numbers come from exit_code on the ExitStatus
    // values.
    return text + "\n" + kProgramName + " COMMAND --help shows a command's options.\n"
                  "Exit status: 0 success, 1 verify mismatch, refused entry or files that differ, 2 usage, "
                  "3 no board, a failed transfer or a file that cannot be read or written, 130 a write series "
                  "or gang stopped by Ctrl-C once the pagers being written were finished and settled.";
}

void build_parser(QCommandLineParser& parser, const Command& command) {
    // The command name is added as the first positional so that Qt's help shows it in the usage
    // line. run_cli later drops it from the file list.
    parser.addPositionalArgument(command.name, QString::fromUtf8(command.summary), command.name);
    for (const auto& [name, description] : command.files) parser.addPositionalArgument(name, description);
    for (const OptionSpec& o : command.options) {
        QStringList names{o.name};
        // output is the only option with a short name, which is why the usage messages can say -o
        // FILE.
        if (std::string_view(o.name) == "output") names.prepend("o");
        // A spec with a value name takes a value. A spec without one becomes a switch.
        parser.addOption(o.value ? QCommandLineOption(names, o.description, o.value) : QCommandLineOption(names, o.description));
    }
}

// Qt's help names the program as it was started; ours by its name.
std::string help_text(const QCommandLineParser& parser) {
    QString help = parser.helpText().trimmed();
    // This is the first argument the program was started with, often a path.
    const QString started_as = QCoreApplication::arguments().value(0);
    const QString usage = QStringLiteral("Usage: ");
    // This only acts when the help begins with "Usage: " followed by that argument. Only that part
    // is replaced with kProgramName, and any other help text is left unchanged.
    if (help.startsWith(usage + started_as)) help.replace(usage.size(), started_as.size(), QString::fromUtf8(kProgramName));
    return text(help);
}

int usage(Console& console, const std::string& what, const char* command) {
    // The error text goes out first, then the hint, naming the command when one was recognised.
    console.complaint(what);
    console.trouble(std::string("Try '") + kProgramName + (command ? std::string(" ") + command : "") + " --help'.");
    // Every usage error, whether from the parser, the file count or a UsageError, leaves with this
    // one status.
    return exit_code(ExitStatus::Usage);
}

}  // namespace

QStringList command_line_arguments(int argc, char** argv) {
#ifdef _WIN32
    // Windows hands Qt the command line as wide text; argv is a lossy copy.
    static_cast<void>(argc), static_cast<void>(argv);
    // QCoreApplication::arguments needs the application object to exist already, so this must be
    // called after it is constructed.
    return QCoreApplication::arguments();
#else
    QStringList arguments;
    // Each argument is converted from the system's native bytes, the reverse of what text() does,
    // so file names come back to the same bytes.
    for (int i = 0; i < argc; ++i) arguments.append(text_of_native_name(argv[i]));
    return arguments;
#endif
}

int run_cli(const QStringList& arguments, Console& console) {
    // Index 0 is the program. A missing command word gives empty text here and is reported as "no
    // command given".
    const QString first = arguments.value(1);
    const Command* command = find_command(first);
    if (!command) {
        // --version and --help count as global only in the command word's place. After a command
        // they are that command's options.
        if (first == "--version" || first == "-v") {
            console.result(version_line());
            return exit_code(ExitStatus::Success);
        }
        if (first == "--help" || first == "-h" || first == "help") {
            console.result(overview());
            return exit_code(ExitStatus::Success);
        }
        return usage(console, first.isEmpty() ? "no command given" : "unknown command: " + text(first), nullptr);
    }

    QCommandLineParser parser;
    build_parser(parser, *command);
    // Every command gets these two on top of its own options.
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version({"v", "version"}, "Show the version.");
    parser.addOption(help);
    parser.addOption(version);
    // Parsing fails on unknown options or missing option values. Qt's error text is reported with
    // the command's help hint.
    if (!parser.parse(arguments)) return usage(console, text(parser.errorText()), command->name);
    if (parser.isSet(help)) {
        console.result(help_text(parser));
        return exit_code(ExitStatus::Success);
    }
    if (parser.isSet(version)) {
        console.result(version_line());
        return exit_code(ExitStatus::Success);
    }
    // mid(1) drops the command word, which the parser saw as the first positional. For "diff a.tbl
    // b.tbl --json" the files are a.tbl and b.tbl.
    Arguments args{parser, parser.positionalArguments().mid(1)};
    const bool files_left_out = command->files_optional && args.files.isEmpty();
    // The count must match exactly unless an optional command got none. "diff a.tbl" is refused
    // with "diff takes 2 file names".
    if (!files_left_out && args.files.size() != static_cast<qsizetype>(command->files.size()))
        return usage(console, std::string(command->name) + " takes " + std::to_string(command->files.size()) +
                                  " file name" + (command->files.size() == 1 ? "" : "s"),
                     command->name);
    // Only UsageError is caught here. Any other exception from a run function passes through
    // run_cli.
    try {
        return exit_code(command->run(args, console));
    } catch (const UsageError& error) {
        return usage(console, error.text, command->name);
    }
}

}  // namespace pagerprog::cli
