// A series of commands as a script feeds them, one a line, each with what is
// typed at it after a tab: show, diff, set, page and log on files of one
// folder, in any order and with any arguments. Every command ends with one
// of the command line's exit statuses, and whatever a command leaves in a
// table file the next one reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <QStringList>

#include "cli/cli_app.h"
#include "cli/console.h"
#include "fuzz_scratch_file.h"

using namespace pagerprog;

namespace {

// Commands that need no board: no serial port of the machine is ever opened.
bool runs_without_a_board(const QString& command) {
    for (const char* name : {"show", "diff", "set", "page", "log"})
        if (command == QLatin1String(name)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every table file named lies in the scratch folder (the fuzzer's own
    // folder stays the working one: it keeps its corpus there).
    static const QString folder = [] {
        const std::string some = fuzz::scratch_file("start.tbl", nullptr, 0);
        return QString::fromStdString(some.substr(0, some.rfind('/') + 1));
    }();

    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int commands = 0;
    for (const QByteArray& line : input.split('\n')) {
        if (++commands > 8) break;
        const qsizetype tab = line.indexOf('\t');
        const QString command_line = QString::fromUtf8(tab < 0 ? line : line.left(tab));
        const std::string typed = tab < 0 ? std::string() : line.mid(tab + 1).toStdString();
        QStringList arguments = command_line.split(' ', Qt::SkipEmptyParts);
        if (arguments.isEmpty() || !runs_without_a_board(arguments[0])) continue;
        // Files stay in the folder and the records in their own.
        if (command_line.contains('/') || command_line.contains(QLatin1String("records")) ||
            command_line.contains(QLatin1String("--rate")) || command_line.contains(QLatin1String("--repeat")))
            continue;
        for (QString& argument : arguments)
            if (argument.endsWith(QLatin1String(".tbl"))) argument.prepend(folder);
        arguments << "--records" << folder + "records";
        if (arguments[0] == QLatin1String("page")) arguments << "-o" << folder + "page.wav";

        std::ostringstream out;
        std::ostringstream err;
        std::istringstream in(typed);
        cli::Console console(out, err, in, false, false);
        const int status = cli::run_cli(QStringList{cli::kProgramName} + arguments, console);
        if (status < 0 || status > 3) std::abort();
    }
    return 0;
}
