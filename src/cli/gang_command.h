#pragma once
// `gang FILE`: one pager on every USB board at once, round after round, the
// capcodes of one series dealt out so that none is given twice and none is
// skipped among the pagers that pass. `update FILE --ports` runs its rounds
// too, each board's pager updated from the file as `update` does it.

#include <array>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/series_ledger.h"
#include "gang/qt_gang_boards.h"
#include "image/field_map.h"
#include "link/usb/serial_port.h"
#include "link/link_kind.h"

namespace pagerprog::cli {

struct GangCommand {
    std::string file;
    // The boards' ports in the order their capcodes rise; empty: every port
    // the system lists, in its order.
    std::vector<std::string> ports;
    int rounds = 1;
    std::array<bool, 2> auto_increase{};
    // Go on after the highest capcode the series has dealt, as the ledger has it.
    bool continue_series = false;
    std::string plan;  // a customer's list of capcodes
    // The records folder or ledger URL; empty: the one every program uses by default.
    std::string records_folder;
    std::string series;  // empty: the table file's name
    bool force = false;  // deal capcodes the series has dealt before
    bool scan = false;   // read each pager's serial number before the round
    // Each board's pager read first and given the file as a template,
    // keeping these fields of its own; none: the file is written as it is.
    std::vector<const FieldSpec*> update_keeps;
};

// Where the boards may sit, and how each board's thread gets its clock and pump.
struct GangParts {
    SerialPortList& ports;
    BoardTimeMaker time;
};

ExitStatus run_gang_command(const GangCommand& command, const GangParts& parts, Console& console);

// On the machine's own serial ports. The parallel-port build has no gang mode
// and says so.
ExitStatus run_gang(const GangCommand& command, Console& console, LinkKind link = kBuildLinkKind);

}  // namespace pagerprog::cli
