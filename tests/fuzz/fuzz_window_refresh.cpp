// Any 76 bytes made the window's image (as a read from a pager makes them):
// the band recognised and every control refreshed. A second refresh of the
// refreshed image must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cli/table_session.h"
#include "link/silent_views.h"

using namespace pagerprog;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PagerImage image;
    for (std::size_t i = 0; i < size && i < static_cast<std::size_t>(kImageSize); ++i)
        image[static_cast<int>(i)] = data[i];
    SilentMessages messages;
    cli::TableSession window(messages);
    Form1Model& model = window.model();
    model.take_read_image(image);
    const PagerImage refreshed = model.pager_image();
    model.init_ctl();
    if (model.pager_image() != refreshed) std::abort();
    return 0;
}
