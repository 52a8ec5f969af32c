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

namespace {

// One byte more than a table file holds tells a longer file from one.
constexpr std::size_t kAsked = kTableFileSize + 1;

bool missing(const FileHead& head) { return !head.ok && head.error == system_reason(ENOENT); }

std::optional<std::string> unfit_head(const FileHead& head, bool forced) {
    if (missing(head)) return std::nullopt;
    if (!head.ok) return as_table_file_refusal(head.error);
    return unfit_table_size(head.checked_size(kAsked), forced);
}

PagerImage image_in(const FileHead& head) {
    PagerImage image;
    for (int i = 0; i < kImageSize; ++i) image[i] = head.bytes[static_cast<std::size_t>(i)];
    return image;
}

}  // namespace

std::optional<std::string> unfit_table_file(const std::string& path, bool forced) {
    return unfit_head(read_file_head(path, kAsked), forced);
}

std::optional<std::string> unfit_file_to_replace(const std::string& path, bool forced) {
    const FileHead head = read_file_head(path, kAsked);
    if (auto why = unfit_head(head, forced)) return why;
    if (forced || missing(head) || holds_pager_settings(image_in(head))) return std::nullopt;
    return contents(head.checked_size(kAsked)) +
           " that are not a pager's settings: it is not replaced (--force replaces it)";
}

}  // namespace pagerprog::cli
