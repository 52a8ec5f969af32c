#pragma once
// A series in the window's capcode boxes, the same for the window and the
// command line's stand-in for it.

#include <algorithm>

#include "image/capcode.h"
#include "image/number_text.h"
#include "ledger/capcode_dealer.h"

namespace pagerprog {

// Where a continued series or a customer's list starts, shown as the window
// shows a table file's capcodes: the auto-increase boxes ticked for the
// capcodes the series raises, and the boxes (and the image) holding those its
// next pager gets.
template <class Window>
void show_series_start(Window& window, const CapcodeDealer& series) {
    const CapcodePair first = series.next_for({});
    for (int k = 0; k < 2; ++k) {
        const auto i = static_cast<std::size_t>(k);
        window.set_auto_increase(k, series.run().rising[i]);
        if (!series.run().rising[i]) continue;
        // A series that reached the largest capcode stops there: the box shows it.
        store_capcode(window.working_image(), k, std::min(first[i], kCapcodeMaxEntry));
        window.set_capcode_box_text(k, capcode_text(window.working_image(), k));
    }
}

// The capcodes dealt to the pager about to be written go into the image and
// the boxes; a box keeps the window's own text when it names them already.
template <class Window>
void show_dealt_capcodes(Window& window, const CapcodePair& dealt, const std::array<bool, 2>& rising) {
    for (int k = 0; k < 2; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!rising[i]) continue;
        store_capcode(window.working_image(), k, dealt[i]);
        if (parse_number(window.capcode_box_text(k)) != static_cast<double>(dealt[i]))
            window.set_capcode_box_text(k, std::to_string(dealt[i]));
    }
}

}  // namespace pagerprog
