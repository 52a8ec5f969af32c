#pragma once
// write, verify and set take a table file only when it looks like one (76 to
// 78 bytes: the image, perhaps the two band bytes), so that a mistyped name
// never programs pagers with the start-up bytes or cuts another file down to
// 78 bytes. read replaces only a file whose bytes are also a pager's
// settings, so that it never overwrites another file of that size.
// `show` and `diff` look at any file, as the window opens any.

#include <cstdint>
#include <optional>
#include <string>

namespace pagerprog::cli {

// Why `path` is not taken, saying what it holds; nothing when it is a table
// file or does not exist yet. `forced` takes a regular file of any size.
// The file is read once and what was read is checked, never its size
// looked at first: a file changed between a look and the read would
// otherwise slip through.
std::optional<std::string> unfit_table_file(const std::string& path, bool forced);

// Why a read may not replace the file at `path`: as unfit_table_file, and
// bytes of table size that are not a pager's settings (holds_pager_settings).
// `forced` replaces any regular file.
std::optional<std::string> unfit_file_to_replace(const std::string& path, bool forced);

// Why a file of which `size` bytes were read is not taken as a table file.
std::optional<std::string> unfit_table_size(std::int64_t size, bool forced);

}  // namespace pagerprog::cli
