#pragma once
// The commands of pagerprog-cli, each given its parsed arguments.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/board_session.h"
#include "cli/console.h"
#include "image/field_map.h"
#include "cli/exit_status.h"
#include "cli/records_options.h"

namespace pagerprog::cli {

enum class Format { Text, Json };

// `show FILE`: every field, then the bytes.
ExitStatus run_show(const std::string& path, Format format, Console& console);
// `diff A B`: the fields that differ; Refused when any does.
ExitStatus run_diff(const std::string& path_a, const std::string& path_b, Format format, Console& console);

struct BoardCommand {
    std::string file;  // read: where the pager's image goes; write, verify: the image
    int count = 1;     // write: pagers in the series
    std::array<bool, 2> auto_increase{};
    RecordsOptions records{};
    bool continue_series = false;  // write: after the highest capcode the series has dealt
    std::string series{};          // write: the series' name; empty: the table file's
    bool force = false;            // write, verify: a file of any size is taken; write: capcodes
                                   // the series has dealt before are dealt again
    bool scan = false;             // write: read each pager's serial number before its write
    bool replace = false;          // write: a pager that replaces one holding its capcodes
    std::string plan{};            // write: a customer's list of capcodes; count 0: the whole list
    // write: each pager read first and updated, keeping these fields of its
    // own (none: not an update)
    std::vector<const FieldSpec*> update_keeps{};
};

// `log`: the last `count` entries of the production log; lines it cannot
// read are named on standard error.
ExitStatus run_log(const RecordsOptions& records, std::size_t count, Format format, Console& console);

// Makes the board of the build's link around the working image.
using BoardMaker =
    std::function<std::unique_ptr<Board>(PagerImage& working_image, MessageSink& messages, ProgressView& progress)>;

// The board on the machine: over USB on `port`, or on every serial port the
// system lists when none is named; over the parallel port where the board
// answers. With a `trace` file named, every exchange goes into it.
BoardMaker system_board(std::optional<std::string> port, std::string trace);

// `read`, `write` and `verify`.
ExitStatus run_board_command(PendingOp op, const BoardCommand& command, const BoardMaker& make_board,
                             Console& console);

}  // namespace pagerprog::cli
