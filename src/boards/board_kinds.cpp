#include "boards/board_kinds.h"

#include <algorithm>
#include <array>

#include "boards/lpt_board.h"
#include "boards/usb_board.h"

namespace pagerprog {

namespace {

const std::array<BoardKind, 2> kBoardKinds{{
    {LinkKind::Usb, "USB", "Tessaloran USB ", "(USB) Pager Programmer", true, true, "", make_usb_board},
    {LinkKind::Lpt, "LPT", "Tessaloran ", " Pager Programmer", false, false,
     "this is the parallel-port build: it has no gang mode (gang programming needs USB boards)", make_lpt_board},
}};

}  // namespace

const BoardKind& board_kind(LinkKind link) {
    return *std::find_if(kBoardKinds.begin(), kBoardKinds.end(),
                         [link](const BoardKind& kind) { return kind.link == link; });
}

}  // namespace pagerprog
