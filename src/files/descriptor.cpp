/*
 * Writes a whole buffer to a descriptor through system_calls(), looping until the file has taken
 * every byte.
 */
#include "files/descriptor.h"

#include <cerrno>

#include "files/file_kind.h"

namespace pagerprog {

std::optional<std::string> write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = system_calls().write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write takes the same remaining bytes again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return system_reason(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

}  // namespace pagerprog
