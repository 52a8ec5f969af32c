#include "frame_reader.h"

#include <algorithm>

namespace pagerprog {

namespace {

// Where the first header starts in `input`; failing that, where the start of
// a header still arriving may already sit at its end.
std::vector<std::uint8_t>::iterator header_start(std::vector<std::uint8_t>& input) {
    const auto header = std::search(input.begin(), input.end(), kFrameHeader.begin(), kFrameHeader.end());
    if (header != input.end())
        return header;
    for (std::size_t n = std::min(input.size(), kFrameHeader.size() - 1); n > 0; --n) {
        const auto tail = input.end() - static_cast<std::ptrdiff_t>(n);
        if (std::equal(tail, input.end(), kFrameHeader.begin()))
            return tail;
    }
    return input.end();
}

}  // namespace

std::optional<Frame> next_frame(std::vector<std::uint8_t>& input) {
    for (;;) {
        input.erase(input.begin(), header_start(input));
        if (input.size() < kFramePrefixSize)
            return std::nullopt;
        const std::size_t size = input[kFramePrefixSize - 1] + kFrameOverhead;
        if (input.size() < size)
            return std::nullopt;
        Frame frame(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(size));
        if (frame_checksum_ok(frame)) {
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(size));
            return frame;
        }
        input.erase(input.begin());  // not a frame after all: look further on
    }
}

}  // namespace pagerprog
