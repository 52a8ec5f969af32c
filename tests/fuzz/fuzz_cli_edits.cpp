// `set` edits with any value, parsed and made in the window as a technician
// types them: every refusal is the window's, and nothing that is accepted
// leaves an image the window cannot save and open again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "cli/set_edits.h"
#include "fuzz_scratch_file.h"
#include "link/silent_views.h"

using namespace pagerprog;

namespace {
constexpr const char* kOptions[] = {"band", "spacing", "frequency", "capcode", "capcode-enable",
                                    "logo", "password", "lock",     "option"};
}

// Byte 0 picks the option; the rest is its value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* option = kOptions[data[0] % std::size(kOptions)];
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    const cli::ParsedEdit parsed = cli::parse_edit(option, value);
    if (!parsed.edit) return 0;

    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    cli::Console console(out, err, in, false, false);
    SilentMessages messages;
    cli::TableSession window(messages);
    if (cli::make_edit(window, *parsed.edit, console) != cli::ExitStatus::Success) return 0;

    const std::string path = fuzz::scratch_file("edited.tbl", nullptr, 0);
    if (!window.save(path).ok) std::abort();
    cli::TableSession reopened(messages);
    const cli::OpenedTable opened = reopened.open(path);
    if (!opened.result.ok || opened.as_stored != window.model().pager_image()) std::abort();
    return 0;
}
