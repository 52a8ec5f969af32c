#pragma once
// `page`: the test page of a table file's pager (its enabled capcodes, its
// baud rate and polarity) as a WAV file for a transmitter.

#include <QCommandLineParser>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "paging/nrz_audio.h"
#include "paging/test_page.h"

namespace pagerprog::cli {

struct PageOptions {
    std::string message;
    std::string output;
    std::vector<int> capcodes;          // 0 to 3, as --capcode 1 to 4 name them
    std::vector<std::int64_t> addresses;  // as given; the range is the page's check
    int function = 0;
    std::optional<int> baud;  // overrides the file's
    std::optional<paging::Polarity> polarity;
    int sample_rate = paging::kDefaultSampleRate;
    int repeat = 1;
    bool force = false;          // --force: a file that is no WAV file is replaced all the same
    std::string records_folder;  // --records DIR; empty: the one every program uses by default
};

struct ParsedPageOptions {
    std::optional<PageOptions> options;
    std::string error;  // why the command line is wrong
};

// Reads the options `page` was given (message, output, capcode, address,
// function, baud, polarity, rate, repeat).
ParsedPageOptions parse_page_options(const QCommandLineParser& parser);

// Pages the file's pager: by default every enabled capcode, at the file's
// baud rate and polarity. Refused (nothing written) for a message a numeric
// pager cannot show, an address out of range, no baud rate, or nobody to page.
ExitStatus run_page(const std::string& path, const PageOptions& options, Console& console);

}  // namespace pagerprog::cli
