#include "files/appended_file.h"

#include "files/file_modes.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "files/descriptor.h"
#include "files/file_kind.h"
#include "files/write_place.h"

namespace pagerprog {

namespace {

// Another append holds the lock for one write and one sync; a holder that
// keeps it longer than this is stuck, and the append is given up.
constexpr auto kLockPatience = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(10);
// The longest last line looked at to find where it was cut.
constexpr std::size_t kLongestTornLine = 64 * 1024;

std::string reason_now() { return system_reason(errno); }

std::optional<std::string> lock_whole_file(int fd) {
    const auto give_up = std::chrono::steady_clock::now() + kLockPatience;
    while (system_calls().try_lock(fd) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return reason_now();
        if (std::chrono::steady_clock::now() >= give_up) return "is kept locked by another program";
        std::this_thread::sleep_for(kLockRetry);
    }
    return std::nullopt;
}

// The last line when the file does not end with a line break; empty when it does.
std::optional<std::string> torn_last_line(int fd, std::int64_t size) {
    const std::size_t tail = static_cast<std::size_t>(std::min<std::int64_t>(size, kLongestTornLine));
    std::vector<char> bytes(tail);
    const long n = system_calls().pread(fd, bytes.data(), tail, size - static_cast<std::int64_t>(tail));
    if (n != static_cast<long>(tail)) return std::nullopt;
    if (bytes.empty() || bytes.back() == '\n') return std::string();
    std::size_t start = tail;
    while (start > 0 && bytes[start - 1] != '\n') --start;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = system_calls().write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> open_for_appending(const std::string& path, Descriptor& file) {
    const WritePlace place = place_to_write(path);
    if (!place.error.empty()) return place.error;
    if (place.existing && !S_ISREG(place.existing->mode))
        return not_regular_text(place.existing->mode, "nothing is appended to it");
    file = Descriptor(system_calls().open(
        place.path.c_str(), kOpenRead | kOpenWrite | kOpenAppend | kOpenCreate | kOpenNoFollow | kOpenNoWait, 0666));
    if (!file.valid()) return reason_now();
    FileStatus facts;
    if (system_calls().fstat(file.get(), &facts) != 0) return reason_now();
    if (!S_ISREG(facts.mode)) return not_regular_text(facts.mode, "nothing is appended to it");
    if (system_calls().wait_blocking(file.get()) != 0) return reason_now();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> append_to_file(const std::string& path, const std::string& lines, const AppendRules& rules) {
    Descriptor file;
    if (auto why = open_for_appending(path, file)) return why;
    if (auto why = lock_whole_file(file.get())) return why;
    // The size under the lock: what another append added is taken into account.
    FileStatus facts;
    if (system_calls().fstat(file.get(), &facts) != 0) return reason_now();
    std::string bytes;
    if (facts.size == 0) {
        bytes = rules.header;
    } else {
        const auto torn = torn_last_line(file.get(), facts.size);
        if (!torn) return reason_now();
        if (!torn->empty()) bytes = rules.end_torn_line(*torn);
    }
    bytes += lines;
    if (!write_all(file.get(), bytes)) {
        const std::string why = reason_now();
        // A line cut short by a full disk is taken back; where even that
        // fails, the next append ends it.
        system_calls().ftruncate(file.get(), facts.size);
        return why;
    }
    if (system_calls().fsync(file.get()) != 0) return reason_now();
    system_calls().unlock(file.get());
    return std::nullopt;
}

}  // namespace pagerprog
