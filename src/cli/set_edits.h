#pragma once
// The edits of `set`, each made as a technician makes it in the window: a
// band or list entry chosen, a check box clicked, a box typed into and left.
// They run in the order given, through the window's own checks, and the first
// refusal ends the command with the window's own words, after the edit refused
// ("--capcode 1=3000000: Please insert a number between 9 to 2097151").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/table_session.h"

namespace pagerprog::cli {

struct Edit {
    std::string option;   // as given, for messages: "--capcode 1=1234"
    std::string control;  // the window's control; empty: the band's spacing list
    std::string value;    // the entry, the check box state or the text typed
};

struct ParsedEdit {
    std::optional<Edit> edit;
    std::string error;  // why the option cannot be an edit
};

// `option` is the long option's name without dashes: band, spacing,
// frequency, capcode (K=VALUE), capcode-enable (K=0|1), logo, password, lock,
// option (NAME=VALUE, NAME a field of the field map).
ParsedEdit parse_edit(std::string_view option, std::string_view value);

// Makes one edit in the window. Usage: the value names no entry of the list
// or no check box state; Refused: the window refused it (its message is shown),
// does not offer the control now, or the entry is longer than its box takes.
ExitStatus make_edit(TableSession& window, const Edit& edit, Console& console);

// `set`: opens `path` (or starts from the window's start-up image when there
// is no such file), makes the edits in order and saves the file as the window
// saves it. Nothing is written after a refusal.
ExitStatus run_set(const std::string& path, const std::vector<Edit>& edits, Console& console);

}  // namespace pagerprog::cli
