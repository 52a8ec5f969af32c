#include "ui/table_file.h"

#include <QFile>

#include <algorithm>

#include "files/regular_file.h"
#include "files/safe_save.h"
#include "ui/native_file_name.h"

namespace pagerprog {

TableFileResult read_table_file(const QString& path, PagerImage& image) {
    // One byte past a table file's end is read too: the size the checks go
    // by is that of the bytes read, not of a look at the file before them.
    const FileHead head = read_file_head(native_name_of_text(path), kTableFileSize + 1);
    if (!head.ok) return {false, 0, QString::fromStdString(head.error)};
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

TableFileResult write_table_file(const QString& path, const PagerImage& image, int band_position,
                                 std::uint8_t pll_mutl) {
    const auto bytes = table_file_bytes(image, band_position, pll_mutl);
    const SaveResult saved = save_file(native_name_of_text(path), bytes);
    return {saved.ok, 0, QString::fromStdString(saved.error)};
}

QString save_failure_text(const QString& path, const QString& why) {
    return QStringLiteral("%1 could not be saved: %2").arg(path, why);
}

}  // namespace pagerprog
