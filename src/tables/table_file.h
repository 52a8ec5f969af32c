#pragma once
// Table files (*.tbl): the 76 image bytes followed by the band position and
// the band's multiplication factor, 78 bytes, no header. Paths are the bytes
// the system takes, whatever their encoding.

#include <array>
#include <cstdint>
#include <string>

#include "image/pager_image.h"

namespace pagerprog {

constexpr int kTableFileSize = kImageSize + 2;

struct TableFileResult {
    bool ok = false;
    int bytes_read = 0;   // reading: how many image bytes the file supplied
    std::string error;    // why it failed, in the system's words
    std::int64_t file_size = 0;  // reading: the file's size as read (past 78 bytes: as opened)
};

// Reads at most 76 bytes into `image`, address 0 first. Addresses the file
// does not reach keep their values; the two trailing bytes are never read.
// Only a regular file is read: a FIFO, a device or a directory is refused at
// once, never waited on.
TableFileResult read_table_file(const std::string& path, PagerImage& image);

// Writes the 78 bytes atomically: the old file stays whole until the new one
// is complete on disk. A writable file in a folder that is not is written in
// place; what is not a regular file is never replaced (files/safe_save.h).
TableFileResult write_table_file(const std::string& path, const PagerImage& image, int band_position,
                                 std::uint8_t pll_mutl);

// The 78 bytes of a table file.
std::array<std::uint8_t, kTableFileSize> table_file_bytes(const PagerImage& image, int band_position,
                                                         std::uint8_t pll_mutl);

// Whether `image` holds a pager's settings as the window's open makes sense
// of them: a band the image names by itself (frequency/band_recognition.h)
// and synthesizer words that give a step in that band. Bytes of table size
// that fail this are some other file, which a read must not replace unasked.
bool holds_pager_settings(const PagerImage& image);

// The warning of a save that failed: the file and the system's reason.
std::string save_failure_text(const std::string& path, const std::string& why);

}  // namespace pagerprog
