#pragma once
// The one table of board kinds: an entry for each link the program speaks,
// holding everything that differs between them, so that the window, the
// command line and the gang make their boards and name their link from it
// alone and never ask which link they have.

#include <memory>
#include <string_view>

#include "boards/board.h"
#include "link/link_kind.h"

namespace pagerprog {

struct BoardKind {
    LinkKind link;
    // The link's name in the production log and the records: "USB", "LPT".
    std::string_view name;
    // The main window's caption before the version.
    std::string_view caption_start;
    // The About box's title after the product's name.
    std::string_view about_title_end;
    // Whether the window shows the status line the presence monitor keeps.
    bool shows_board_status;
    // Whether the technician may name the board's port (--port).
    bool takes_port_name;
    // Why no gang can be made of these boards; empty where one can.
    std::string_view gang_refusal;
    // A board of this kind, made of `parts`, which it keeps.
    std::unique_ptr<Board> (*make_board)(std::unique_ptr<BoardParts> parts, const BoardViews& views);
};

const BoardKind& board_kind(LinkKind link);

}  // namespace pagerprog
