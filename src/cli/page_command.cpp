/*
 * Turns `page` into a WAV file holding a test page for a table file's pager. parse_page_options
 * checks the command line into PageOptions without touching any file. run_page then opens the
 * table and fills a TestPageRequest from the options, with the file's capcodes, baud rate and
 * polarity as defaults. It runs every refusal before anything is written. The audio is streamed
 * into the WAV writer piece by piece, and the attempt is logged to the records whether it was
 * saved or not. The closing lines go to standard error when the audio itself goes to standard
 * output.
 */
#include "cli/page_command.h"

#include <QFileInfo>

#include "cli/records_commands.h"
#include "cli/table_session.h"
#include "files/file_identity.h"
#include "files/write_place.h"
#include "image/capcode.h"
#include "paging/codewords.h"
#include "paging/wav_file.h"
#include "records/qt_records.h"
#include "records/test_page_record.h"
#include "files/qt_native_file_name.h"

namespace pagerprog::cli {

namespace {

std::optional<long long> whole_number(const QString& text) {
    bool ok = false;
    // Spaces around the number are allowed. Empty text, letters or a fraction make toLongLong fail
    // and give nothing.
    const long long value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

// A whole number from `low` to `high`, or nothing.
std::optional<int> number_in(const QString& text, long long low, long long high) {
    const auto value = whole_number(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    // The bounds are checked as long long before narrowing. So "3" with bounds 1 to 4 gives 3, and
    // "99999999999" gives nothing rather than a wrapped int.
    return static_cast<int>(*value);
}

std::string range_text(const char* option, long long low, long long high) {
    return std::string("--") + option + " takes a whole number from " + std::to_string(low) + " to " +
           std::to_string(high);
}

std::optional<paging::Polarity> polarity_named(const QString& name) {
    // Case and surrounding spaces are ignored, so " Invert " names Invert.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("normal")) return paging::Polarity::Normal;
    if (n == QLatin1String("invert")) return paging::Polarity::Invert;
    return std::nullopt;
}

void log_page(const std::string& path, const PagerImage& image, const paging::TestPageRequest& request,
              const std::string& result, const std::string& outcome, const std::string& folder, Console& console) {
    Records records = command_records({folder}, console);
    LogRecord record = test_page_record(image, request, result, outcome);
    // The log names the table by its file name, set after test_page_record fills in the rest.
    record.table_file = name_of(path);
    records.log(record);
}

// The audio streamed into the WAV file a piece at a time; why it failed.
std::optional<std::string> save_page(const PageOptions& options, const paging::TestPageRequest& request,
                                     std::uint64_t samples) {
    paging::WavWriter wav;
    // The sample count goes in first because the header carries the length. A failure here returns
    // before any audio is made.
    std::optional<std::string> failure = wav.open(options.output, samples, request.sample_rate, options.force);
    if (failure) return failure;
    // Returning false stops the stream at the first piece that cannot be added. finish is then
    // skipped, so that failure is the one reported.
    paging::stream_test_page(request, [&](std::span<const std::int16_t> piece) {
        failure = wav.add(piece);
        return !failure;
    });
    return failure ? failure : wav.finish();
}

}  // namespace

ParsedPageOptions parse_page_options(const QCommandLineParser& parser) {
    PageOptions o;
    if (!parser.isSet("message")) return {std::nullopt, "page needs --message TEXT"};
    if (!parser.isSet("output")) return {std::nullopt, "page needs -o FILE"};
    // As the window's dialog does: "u" is the pager's U.
    o.message = parser.value("message").toUpper().toStdString();
    o.force = parser.isSet("force");
    o.output = native_name_of_text(parser.value("output"));
    for (const QString& k : parser.values("capcode")) {
        // --capcode may be repeated. Each value is stored counting from zero, so --capcode 2 is
        // kept as 1.
        const auto number = number_in(k, 1, kCapcodeCount);
        if (!number) return {std::nullopt, "--capcode takes 1, 2, 3 or 4"};
        o.capcodes.push_back(*number - 1);
    }
    for (const QString& a : parser.values("address")) {
        // Any whole number is kept here; the address range is checked later by refusal_of in
        // run_page.
        const auto number = whole_number(a);
        if (!number) return {std::nullopt, "--address takes a whole number (0 to " + std::to_string(paging::kMaxAddress) + ")"};
        o.addresses.push_back(*number);
    }
    if (parser.isSet("function")) {
        const auto f = number_in(parser.value("function"), 0, paging::kMaxFunction);
        if (!f) return {std::nullopt, range_text("function", 0, paging::kMaxFunction)};
        o.function = *f;
    }
    if (parser.isSet("baud")) {
        const auto b = number_in(parser.value("baud"), 512, 2400);
        // number_in only bounds the value: 1000 lies between 512 and 2400 yet is refused by the
        // exact check.
        if (!b || (*b != 512 && *b != 1200 && *b != 2400)) return {std::nullopt, "--baud takes 512, 1200 or 2400"};
        o.baud = b;
    }
    if (parser.isSet("polarity")) {
        o.polarity = polarity_named(parser.value("polarity"));
        if (!o.polarity) return {std::nullopt, "--polarity takes normal or invert"};
    }
    if (parser.isSet("rate")) {
        const auto r = number_in(parser.value("rate"), paging::kMinSampleRate, paging::kMaxSampleRate);
        if (!r) return {std::nullopt, range_text("rate", paging::kMinSampleRate, paging::kMaxSampleRate)};
        o.sample_rate = *r;
    }
    if (parser.isSet("repeat")) {
        const auto n = number_in(parser.value("repeat"), 1, paging::kMaxRepeat);
        if (!n) return {std::nullopt, range_text("repeat", 1, paging::kMaxRepeat)};
        o.repeat = *n;
    }
    return {o, {}};
}

ExitStatus run_page(const std::string& path, const PageOptions& options, Console& console) {
    ConsoleMessages messages(console);
    TableSession window(messages);
    window.take_any_size(options.force);
    const OpenedTable opened = window.open(path);
    if (!opened.result.ok) {
        console.complaint(path + ": " + opened.result.error);
        return ExitStatus::Failed;
    }
    const PagerImage& image = opened.as_stored;

    paging::TestPageRequest request;
    request.message = options.message;
    request.function = options.function;
    request.sample_rate = options.sample_rate;
    request.repeat = options.repeat;
    // An explicit --baud wins. Otherwise the file's rate is used, which may be empty and is
    // refused below.
    request.baud = options.baud ? options.baud : paging::image_baud(image);
    request.polarity = options.polarity.value_or(paging::image_polarity(image));
    // Naming any capcode or address replaces the file's enabled capcodes: --address 1234 alone
    // pages only 1234, while no choice pages every enabled capcode. Capcode values come first,
    // then the given addresses.
    const bool chosen = !options.capcodes.empty() || !options.addresses.empty();
    for (const int k : chosen ? options.capcodes : paging::enabled_capcodes(image))
        request.addresses.push_back(capcode_value(image, k));
    request.addresses.insert(request.addresses.end(), options.addresses.begin(), options.addresses.end());

    if (request.addresses.empty()) {
        console.complaint(path + " has no enabled capcode: pick one with --capcode K or --address N.");
        return ExitStatus::Refused;
    }
    if (!request.baud) {
        console.complaint(path + " has no baud rate chosen: give --baud 512, 1200 or 2400.");
        return ExitStatus::Refused;
    }
    if (const auto refusal = paging::refusal_of(request)) {
        console.complaint(*refusal);
        return ExitStatus::Refused;
    }

    // This check and those above all run before save_page, so a refusal writes nothing. "-" means
    // standard output, which cannot be the table file.
    if (options.output != "-" && same_file(path, options.output)) {
        console.complaint(options.output + ": is the table file the page is made from: it is never replaced by a WAV file");
        return ExitStatus::Refused;
    }
    const std::uint64_t samples = paging::test_page_sample_count(request);
    // wav_header gives nothing when the sample count cannot fit a WAV header, and this is caught
    // before the file is opened.
    if (!paging::wav_header(samples, request.sample_rate)) {
        console.complaint(paging::too_long_for_wav_text(samples));
        return ExitStatus::Refused;
    }
    const auto failure = save_page(options, request, samples);
    // Logged after the save, as it turned out.
    log_page(path, image, request, failure ? options.output + ": " + *failure : std::string(kLoggedOk),
             failure ? "not saved" : "saved to " + options.output, options.records_folder, console);
    // By this point the log already holds the attempt, so a failed save is both logged and
    // returned as Failed.
    if (failure) {
        console.complaint(options.output + ": " + *failure);
        return ExitStatus::Failed;
    }
    // With the audio on the standard output, the words go to standard error.
    const auto say = [&](const std::string& line) {
        options.output == "-" ? console.trouble(line) : console.result(line);
    };
    say("Test page: " + paging::describe(request));
    say(options.output + ": " + paging::audio_length_text(samples, request.sample_rate) + " at " +
        std::to_string(request.sample_rate) + " Hz");
    return ExitStatus::Success;
}
}  // namespace pagerprog::cli
