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

OpenedFile open_regular_file(const std::string& path) {
    OpenedFile opened;
    const auto fail = [&opened](std::string why) {
        opened.file.reset();
        opened.error = std::move(why);
        return std::move(opened);
    };
    // O_NONBLOCK and O_NOCTTY: a FIFO must not wait for a writer, nor a
    // terminal become ours, before the descriptor is looked at and refused.
    opened.file = Descriptor(system_calls().open(path.c_str(), kOpenRead | kOpenNoWait, 0));
    if (!opened.file.valid()) {
        opened.system_error = errno;
        return fail(open_failure(path, opened.system_error));
    }
    FileStatus facts;
    if (system_calls().fstat(opened.file.get(), &facts) != 0) return fail(system_reason(errno));
    if (!S_ISREG(facts.mode)) return fail(not_regular(facts.mode));
    if (system_calls().wait_blocking(opened.file.get()) != 0) return fail(system_reason(errno));
    opened.size = facts.size;
    return opened;
}

bool read_piece(const OpenedFile& opened, std::int64_t offset, std::size_t size, std::string& bytes,
                std::string& error) {
    bytes.resize(size);
    std::size_t taken = 0;
    while (taken < size) {
        const long n = system_calls().pread(opened.file.get(), bytes.data() + taken, size - taken,
                                            offset + static_cast<std::int64_t>(taken));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = system_reason(errno);
            return false;
        }
        if (n == 0) break;
        taken += static_cast<std::size_t>(n);
    }
    bytes.resize(taken);
    return true;
}

FileHead read_file_head(const std::string& path, std::size_t max_bytes) {
    const OpenedFile opened = open_regular_file(path);
    if (!opened.file.valid()) return failed(opened.error);
    const Descriptor& file = opened.file;

    // Room for what the file held when opened; more is made as it grows.
    FileHead head{true, {}, opened.size, {}};
    constexpr std::size_t kPiece = 64 * 1024;
    std::size_t taken = 0;
    while (taken < max_bytes) {
        const std::size_t room = std::min(max_bytes, taken + kPiece);
        head.bytes.resize(std::max(room, std::min<std::size_t>(max_bytes, static_cast<std::size_t>(opened.size))));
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
