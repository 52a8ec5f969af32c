#pragma once
// Table files (*.tbl): the 76 image bytes followed by the band position and
// the band's multiplication factor, 78 bytes, no header.

#include <cstdint>
#include <QString>

#include "image/pager_image.h"

namespace pagerprog {

constexpr int kTableFileSize = kImageSize + 2;

struct TableFileResult {
    bool ok = false;
    int bytes_read = 0;   // reading: how many image bytes the file supplied
    QString error;        // why it failed, for logs and the command line
};

// Reads at most 76 bytes into `image`, address 0 first. Addresses the file
// does not reach keep their values; the two trailing bytes are never read.
TableFileResult read_table_file(const QString& path, PagerImage& image);

// Writes the 78 bytes atomically: the old file stays whole until the new one
// is complete on disk.
TableFileResult write_table_file(const QString& path, const PagerImage& image, int band_position,
                                 std::uint8_t pll_mutl);

}  // namespace pagerprog
