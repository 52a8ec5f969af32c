#pragma once
// How a board picks the programmer's frames out of the bytes it receives.

#include <cstdint>
#include <optional>
#include <vector>

#include "link/usb/board_frame.h"

namespace pagerprog {

// Takes the first well-formed frame out of `input`, dropping whatever comes
// before it; leaves a frame that is still arriving in place, even when only
// the start of its header has come so far.
std::optional<Frame> next_frame(std::vector<std::uint8_t>& input);

}  // namespace pagerprog
