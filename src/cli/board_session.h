#pragma once
// Read, Write and Verify from the command line: the programming window's own
// flow and sequences, with the terminal in the window's place. The board is
// looked for once first, as the window's start-up does, so a missing board is
// reported in the window's words before anything is sent.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/table_session.h"
#include "cli/fleet_update.h"
#include "cli/series_ledger.h"
#include "boards/board.h"
#include "operations/operation_observer.h"
#include "operations/programming_flow.h"

namespace pagerprog::cli {

// The board of the build's link (boards/board_kinds.h).
using pagerprog::Board;

// The main window as the programming flow sees it from the command line: the
// image of the file (or the pager) as stored, Write Mode, and the two
// capcode boxes that batch writing raises.
class CommandLineMain final : public MainWindowAccess {
public:
    CommandLineMain(TableSession& window, const PagerImage& image);

    void set_auto_increase(int k, bool on) { auto_increase_[static_cast<std::size_t>(k)] = on; }

    PagerImage& working_image() override { return image_; }
    bool write_mode() const override { return true; }
    bool auto_increase(int k) const override { return auto_increase_[static_cast<std::size_t>(k)]; }
    std::string capcode_box_text(int k) const override { return boxes_[static_cast<std::size_t>(k)]; }
    void set_capcode_box_text(int k, const std::string& text) override { boxes_[static_cast<std::size_t>(k)] = text; }
    // The window recognises the band of a read image and refreshes; the image
    // itself is kept as the pager holds it.
    void take_read_image(const PagerImage& image) override;

private:
    TableSession& window_;
    PagerImage image_;
    std::array<bool, 2> auto_increase_{};
    std::array<std::string, 2> boxes_;
};

class ProgrammingSession final : private ProgrammingWindowView {
public:
    ProgrammingSession(MainWindowAccess& main, Board& board, ConsoleMessages& messages, Console& console);

    ExitStatus read();
    // Writes `count` pagers, waiting for Enter before each after the first. A
    // failed pager is tried again at the next Enter with the same capcodes,
    // after the board has been looked for again; the input ending or "q"
    // stops the series early.
    ExitStatus write(int count);
    ExitStatus verify();

    // Who keeps records of the operations; null for none.
    void set_observer(OperationObserver* observer) { flow_.set_observer(observer); }
    // The series the pagers' capcodes are dealt from; null when none rises.
    void set_series(SeriesLedger* series) { series_ = series; }
    void set_single(SingleWriteLedger* single) { single_ = single; }
    // Each pager is read and updated through `update`; `synth_of_read` gives
    // the window's synthesizer settings for the image just read.
    void set_update(FleetUpdate* update, std::function<SynthSettings()> synth_of_read) {
        update_ = update;
        synth_of_read_ = std::move(synth_of_read);
    }

private:
    ExitStatus write_pager(int number, int count, bool announce = true);
    // Reads the attached pager and reserves its update; nothing (`failed`
    // set) when it cannot be read or may not be updated.
    std::optional<CapcodeDeal> update_pager(int number, int count, ExitStatus& failed);
    // Deals the next pager's capcodes into the window's boxes and image;
    // nothing (said why, `refused` set) when the pager may not be written,
    // and `stop` set when no later pager may be either.
    std::optional<CapcodeDeal> deal_pager(int number, int count, ExitStatus& refused, bool& stop);
    void settle_pager(const CapcodeDeal& deal, bool passed);
    ExitStatus failure_since(std::size_t mark) const;

    void set_auto_label_visible(int k, bool visible) override { labels_[static_cast<std::size_t>(k)] = visible; }
    void set_auto_label_text(int k, const std::string& text) override;
    void set_buttons_visible(bool visible) override { waiting_for_write_ = visible; }
    void set_buttons_enabled(bool) override {}
    void close_window() override {}

    MainWindowAccess& main_;
    Board& board_;
    BoardLinkSequences& link_;
    ConsoleMessages& messages_;
    Console& console_;
    ProgrammingFlow flow_;
    std::array<bool, 2> labels_{};
    bool waiting_for_write_ = false;
    SeriesLedger* series_ = nullptr;
    SingleWriteLedger* single_ = nullptr;
    FleetUpdate* update_ = nullptr;
    std::function<SynthSettings()> synth_of_read_;
};

}  // namespace pagerprog::cli
