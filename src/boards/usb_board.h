#pragma once
// The board on a serial port: checksummed frames over USB.

#include "boards/board.h"

namespace pagerprog {

std::unique_ptr<Board> make_usb_board(std::unique_ptr<BoardParts> parts, const BoardViews& views);

}  // namespace pagerprog
