// `show` and `diff` of any two table files: every field worded, the bytes
// dumped, and the promise of `diff` kept: two files are reported equal
// exactly when their 76 image bytes are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cli/image_listing.h"
#include "fuzz_scratch_file.h"
#include "link/silent_views.h"

using namespace pagerprog;

namespace {

struct Listed {
    PagerImage image;
    std::vector<ListedValue> values;
};

Listed listed(const std::string& path) {
    SilentMessages messages;
    cli::TableSession window(messages);
    const cli::OpenedTable opened = window.open(path);
    if (!opened.result.ok) std::abort();  // any 78 bytes are a table file
    return {opened.as_stored, cli::list_image(window.model(), opened.as_stored)};
}

}  // namespace

// The input is two table files of 78 bytes (missing bytes are 0); the second
// starts as a copy of the first, so most pairs differ in a few bytes only.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kFile = 78;
    std::uint8_t a[kFile] = {};
    for (std::size_t i = 0; i < kFile && i < size; ++i) a[i] = data[i];
    std::uint8_t b[kFile];
    std::copy(a, a + kFile, b);
    for (std::size_t i = kFile; i + 1 < size; i += 2) b[data[i] % kFile] = data[i + 1];

    const Listed first = listed(fuzz::scratch_file("a.tbl", a, kFile));
    const Listed second = listed(fuzz::scratch_file("b.tbl", b, kFile));
    (void)hex_dump(first.image);
    const bool reported_equal =
        differences(first.values, first.image, second.values, second.image).empty();
    if (reported_equal != (first.image == second.image)) std::abort();
    return 0;
}
