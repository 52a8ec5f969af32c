#include "tables/table_file.h"

#include <algorithm>

#include "files/regular_file.h"
#include "files/safe_save.h"
#include "frequency/band_recognition.h"
#include "frequency/read_back.h"

namespace pagerprog {

TableFileResult read_table_file(const std::string& path, PagerImage& image) {
    // One byte past a table file's end is read too: the size the checks go
    // by is that of the bytes read, not of a look at the file before them.
    const FileHead head = read_file_head(path, kTableFileSize + 1);
    if (!head.ok) return {false, 0, head.error};
    const std::size_t image_bytes = std::min<std::size_t>(head.bytes.size(), kImageSize);
    for (std::size_t i = 0; i < image_bytes; ++i) image[static_cast<int>(i)] = head.bytes[i];
    return {true, static_cast<int>(image_bytes), {}, head.checked_size(kTableFileSize + 1)};
}

std::array<std::uint8_t, kTableFileSize> table_file_bytes(const PagerImage& image, int band_position,
                                                         std::uint8_t pll_mutl) {
    std::array<std::uint8_t, kTableFileSize> bytes{};
    std::copy(image.bytes().begin(), image.bytes().end(), bytes.begin());
    // An unchosen band list is saved as 255, the byte value of position -1.
    bytes[kImageSize] = static_cast<std::uint8_t>(band_position);
    bytes[kImageSize + 1] = pll_mutl;
    return bytes;
}

TableFileResult write_table_file(const std::string& path, const PagerImage& image, int band_position,
                                 std::uint8_t pll_mutl) {
    const auto bytes = table_file_bytes(image, band_position, pll_mutl);
    const SaveResult saved = save_file(path, bytes);
    return {saved.ok, 0, saved.error};
}

bool holds_pager_settings(const PagerImage& image) {
    const std::optional<int> band = band_named_by(image);
    return band && synth_words_give_step(image, *band);
}

std::string save_failure_text(const std::string& path, const std::string& why) {
    return path + " could not be saved: " + why;
}

}  // namespace pagerprog
