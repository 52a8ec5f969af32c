#include "files/regular_file.h"

#include "files/file_modes.h"

#include <algorithm>
#include <cerrno>

#include "files/descriptor.h"
#include "files/file_kind.h"

namespace pagerprog {

namespace {

FileHead failed(std::string why) { return {false, {}, 0, std::move(why)}; }

std::string not_regular(unsigned mode) {
    return "is " + std::string(kind_name(kind_of_mode(mode))) + ", not a regular file";
}

// Why `path` could not be opened: what it is when it is no file (a socket
// cannot be opened at all), else the system's reason. Looked at without
// opening it for real, so that no driver sees the look.
std::string open_failure(const std::string& path, int error) {
    const Descriptor look(system_calls().open(path.c_str(), kOpenPathOnly, 0));
    FileStatus facts;
    if (look.valid() && system_calls().fstat(look.get(), &facts) == 0 && !S_ISREG(facts.mode))
        return not_regular(facts.mode);
    return system_reason(error);
}

}  // namespace

FileHead read_file_head(const std::string& path, std::size_t max_bytes) {
    // O_NONBLOCK and O_NOCTTY: a FIFO must not wait for a writer, nor a
    // terminal become ours, before the descriptor is looked at and refused.
    const Descriptor file(system_calls().open(path.c_str(), kOpenRead | kOpenNoWait, 0));
    if (!file.valid()) return failed(open_failure(path, errno));
    FileStatus facts;
    if (system_calls().fstat(file.get(), &facts) != 0) return failed(system_reason(errno));
    if (!S_ISREG(facts.mode)) return failed(not_regular(facts.mode));
    if (system_calls().wait_blocking(file.get()) != 0) return failed(system_reason(errno));

    // Room for what the file held when opened; more is made as it grows.
    FileHead head{true, {}, facts.size, {}};
    constexpr std::size_t kPiece = 64 * 1024;
    std::size_t taken = 0;
    while (taken < max_bytes) {
        const std::size_t room = std::min(max_bytes, taken + kPiece);
        head.bytes.resize(std::max(room, std::min<std::size_t>(max_bytes, static_cast<std::size_t>(facts.size))));
        const long n = system_calls().read(file.get(), head.bytes.data() + taken, head.bytes.size() - taken);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(system_reason(errno));
        if (n == 0) break;
        taken += static_cast<std::size_t>(n);
    }
    head.bytes.resize(taken);
    return head;
}

}  // namespace pagerprog
