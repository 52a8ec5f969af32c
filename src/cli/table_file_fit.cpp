#include "cli/table_file_fit.h"

#include <cerrno>

#include "files/file_kind.h"
#include "files/regular_file.h"
#include "image/pager_image.h"
#include "tables/table_file.h"

namespace pagerprog::cli {

namespace {
std::string contents(std::int64_t size) {
    if (size == 0) return "is empty";
    return "holds " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
}
// "is a FIFO, not a regular file" said of a table file.
std::string as_table_file_refusal(std::string why) {
    constexpr std::string_view kNotRegular = ", not a regular file";
    if (why.ends_with(kNotRegular)) why.replace(why.size() - kNotRegular.size(), kNotRegular.size(), ", not a table file");
    return why;
}

}  // namespace

std::optional<std::string> unfit_table_size(std::int64_t size, bool forced) {
    if (forced || (size >= kImageSize && size <= kTableFileSize)) return std::nullopt;
    return contents(size) + ", not a table file of " + std::to_string(kImageSize) + " to " +
           std::to_string(kTableFileSize) + " bytes (--force takes it all the same)";
}

std::optional<std::string> unfit_table_file(const std::string& path, bool forced) {
    // One byte more than a table file holds tells a longer file from one.
    constexpr std::size_t kAsked = kTableFileSize + 1;
    const FileHead head = read_file_head(path, kAsked);
    if (!head.ok && head.error == system_reason(ENOENT)) return std::nullopt;
    if (!head.ok) return as_table_file_refusal(head.error);
    return unfit_table_size(head.checked_size(kAsked), forced);
}

}  // namespace pagerprog::cli
