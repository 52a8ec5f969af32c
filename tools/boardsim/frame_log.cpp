#include "frame_log.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace pagerprog {

FrameLog::FrameLog(const std::string& path, std::string board)
    : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)), board_(std::move(board)) {
    if (fd_ < 0)
        throw std::runtime_error(path + ": " + std::strerror(errno));
}

FrameLog::~FrameLog() { ::close(fd_); }

void FrameLog::started(std::string_view fault) { append(board_ + " start fault=" + std::string(fault)); }

void FrameLog::attached() { append(board_ + " attach"); }

void FrameLog::attached_again(std::string_view board, int pager) {
    append(board_ + " attach returned=" + std::string(board) + " pager=" + std::to_string(pager));
}

void FrameLog::wrote(std::string_view fault, const std::array<std::uint8_t, 76>& pager) {
    std::string capcodes;
    std::string enabled;
    for (int k = 0; k < 4; ++k) {
        const StoredCapcode c = stored_capcode(pager, k);
        capcodes += (k ? "," : "") + std::to_string(c.value);
        enabled += c.enabled ? '1' : '0';
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string image;
    for (const std::uint8_t b : pager) {
        image += kHex[b >> 4];
        image += kHex[b & 0x0F];
    }
    append(board_ + " write fault=" + std::string(fault) + " capcodes=" + capcodes + " enabled=" + enabled +
           " image=" + image);
}

// One write(2) per line on a descriptor opened for appending: lines of
// several boards never interleave, and a line is in the file as soon as this
// returns, whatever becomes of the process afterwards.
void FrameLog::append(const std::string& line) {
    const std::string whole = line + '\n';
    std::size_t done = 0;
    while (done < whole.size()) {
        const ssize_t n = ::write(fd_, whole.data() + done, whole.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

StoredCapcode stored_capcode(const std::array<std::uint8_t, 76>& pager, int k) {
    const std::size_t base = 0x08 + 4 * static_cast<std::size_t>(k);
    const std::int32_t value = ((pager[base] & 0x7F) << 16) | (pager[base + 1] << 8) | pager[base + 2];
    return {value, (pager[base] & 0x80) != 0};
}

}  // namespace pagerprog
