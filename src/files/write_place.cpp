#include "files/write_place.h"

#include "files/file_modes.h"

#include <cerrno>
#include <vector>

#include "files/file_kind.h"

namespace pagerprog {

namespace {

// As the kernel: at most 40 links on the way to a file.
constexpr int kMostLinks = 40;
constexpr std::size_t kLongestLink = 4096;

bool link_not_to_be_followed(const FileStatus& link, const std::string& folder) {
    FileStatus dir;
    if (system_calls().stat(folder.c_str(), &dir) != 0) return false;
    const bool shared_sticky = (dir.mode & S_ISVTX) != 0 && (dir.mode & S_IWOTH) != 0;
    return shared_sticky && link.owner != effective_user() && link.owner != dir.owner;
}

std::optional<std::string> link_text(const std::string& link) {
    std::vector<char> text(kLongestLink + 1);
    const long n = system_calls().readlink(link.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) > kLongestLink) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(text.data(), static_cast<std::size_t>(n));
}

WritePlace refused(std::string why) { return {{}, std::nullopt, std::move(why)}; }

}  // namespace

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string not_regular_text(unsigned mode, const char* consequence) {
    return "is " + std::string(kind_name(kind_of_mode(mode))) + ", not a regular file: " + consequence;
}

WritePlace place_to_write(const std::string& start) {
    if (start.empty()) return refused(system_reason(ENOENT));
    std::string path = start;
    for (int links = 0;; ++links) {
        FileStatus facts;
        // lstat, not stat: the link itself is looked at, its owner included.
        if (system_calls().lstat(path.c_str(), &facts) != 0) {
            if (errno == ENOENT) return {path, std::nullopt, {}};
            return refused(system_reason(errno));
        }
        if (!S_ISLNK(facts.mode)) return {path, facts, {}};
        if (links == kMostLinks) return refused(system_reason(ELOOP));
        const std::string folder = folder_of(path);
        if (link_not_to_be_followed(facts, folder))
            return refused("is a link owned by another user in a folder every user may write: it is not followed");
        const auto text = link_text(path);
        if (!text) return refused(system_reason(errno));
        path = (!text->empty() && text->front() == '/') ? *text : folder + "/" + *text;
    }
}

}  // namespace pagerprog
