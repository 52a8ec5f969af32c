// Any file opened with File ▸ Open, as the window opens it: read, the band
// recognised, every control refreshed. A file the window takes must show its
// own bytes as stored.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cli/table_session.h"
#include "fuzz_scratch_file.h"
#include "link/silent_views.h"

using namespace pagerprog;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch_file("opened.tbl", data, size);
    SilentMessages messages;
    cli::TableSession window(messages);
    const cli::OpenedTable opened = window.open(path);
    if (!opened.result.ok) return 0;
    const std::size_t stored = std::min(size, static_cast<std::size_t>(kImageSize));
    for (std::size_t i = 0; i < stored; ++i)
        if (opened.as_stored[static_cast<int>(i)] != data[i]) std::abort();
    return 0;
}
