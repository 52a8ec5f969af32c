#pragma once
// An open file descriptor, closed on every way out of the scope that opened
// it, and writing all of a buffer to one.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "files/system_calls.h"

namespace pagerprog {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over, to be closed by the caller (who checks how).
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) system_calls().close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};

// Writes every byte, going on after an interruption or a short write. Gives
// the system's reason when the file takes no more (a write of nothing is a
// full disk).
std::optional<std::string> write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace pagerprog
