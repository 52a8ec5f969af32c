#pragma once
// The board on a PC parallel port, driven line by line.

#include "boards/board.h"

namespace pagerprog {

std::unique_ptr<Board> make_lpt_board(std::unique_ptr<BoardParts> parts, const BoardViews& views);

}  // namespace pagerprog
