// `page` with any options, as a script would pass them: every run ends with
// one of the command line's exit statuses; a page that is written is a WAV
// file whose header sizes are those of its bytes, and a refusal, help or the
// version writes nothing.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <QStringList>

#include "cli/cli_app.h"
#include "cli/console.h"
#include "fuzz_scratch_file.h"
#include "image/default_image.h"
#include "tables/table_file.h"

using namespace pagerprog;

namespace {

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::string contents(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

}  // namespace

// The input is the options, one a line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList options;
    for (const QByteArray& line : QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\n'))
        options << QString::fromUtf8(line);
    // The output and the records stay in the scratch folder: an -o in a
    // cluster of short options (-ovalue, -ho) would name another file.
    const auto names_other_file = [](const QString& option) {
        const bool short_cluster = option.startsWith('-') && !option.startsWith(QLatin1String("--"));
        return option.contains(QLatin1String("records")) || option.startsWith(QLatin1String("--o")) ||
               (short_cluster && option.contains('o'));
    };
    for (const QString& option : options)
        if (names_other_file(option)) return 0;
    // Long audio takes long to make: many repeats or a high rate are tried
    // with few other options.
    if ((options.contains(QLatin1String("--repeat")) || options.contains(QLatin1String("--rate"))) && size > 64) return 0;

    const std::string table = fuzz::scratch_file("pager.tbl", nullptr, 0);
    if (!write_table_file(table, default_image(), 4, 1).ok) std::abort();
    const std::string folder = table.substr(0, table.rfind('/'));
    const std::string wav = folder + "/page.wav";
    ::unlink(wav.c_str());
    const std::string records = folder + "/records";

    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    cli::Console console(out, err, in, false, false);
    const int status = cli::run_cli(QStringList{cli::kProgramName, "page", QString::fromStdString(table), "-o",
                                                QString::fromStdString(wav), "--records", QString::fromStdString(records)} +
                                        options,
                                    console);
    if (status < 0 || status > 3) std::abort();
    const std::string written = contents(wav);
    // -h and -v, alone or at the head of a cluster such as -ho, answer on
    // standard output and page nothing.
    const bool answered = out.str().rfind("Usage: ", 0) == 0 || out.str().rfind(cli::kProgramName, 0) == 0;
    if (status != 0 || answered) {
        // Refusals write nothing; a failed save leaves no half file.
        if (!written.empty()) std::abort();
        return 0;
    }
    if (written.size() < 44 || written.compare(0, 4, "RIFF") != 0) std::abort();
    if (le32(written, 4) != written.size() - 8 || le32(written, 40) != written.size() - 44) std::abort();
    return 0;
}
