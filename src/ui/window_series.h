#pragma once
// The window's writes go through the capcode ledger, as the command line's
// do. The batch mode deals its capcodes as series and gangs do: before each
// pager the next capcodes are reserved and put into the capcode boxes, after
// its verify the reservation is settled. A pager written on its own holds its
// capcodes too: one another pager on its channel holds is written only for a
// pager that replaces that one, after the technician says so. The production log keeps being written by the
// records observer this one passes every event on to.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ledger/capcode_dealer.h"
#include "operations/operation_observer.h"

namespace pagerprog {

class Form1Model;

// The serial number scanned for the next pager when the technician scans
// them (empty: not scanned yet); nothing when pagers go without one.
using ScannedSerial = std::function<std::optional<std::string>()>;

// The name of the window's table file, without its folder.
std::string table_file_name(const Form1Model& model);

class WindowSeries final : public OperationObserver {
public:
    // `records_option`: the --records value (a folder or a URL), empty when not given.
    WindowSeries(Form1Model& model, MessageSink& messages, OperationObserver& records, BoardLinkSequences& link,
                 std::function<std::string()> port, ScannedSerial serial, QString records_option);
    ~WindowSeries() override;

    bool series_pager_may_start() override;
    bool single_pager_may_start() override;
    void operation_starting(PendingOp op) override { records_.operation_starting(op); }
    void operation_ended(PendingOp op, bool in_series) override;

    // "Continue Last Series": the next batch goes on after the highest
    // capcode the series of the open table file has dealt; the boxes show
    // where. False (said why) when the ledger holds no such series.
    bool continue_series();

    // "Keep Each Pager's Capcodes": each Write first reads the pager on the
    // board, then writes the window's image into it with the pager's own
    // capcodes, their enable flags and its password, and the ledger holds it
    // on the window's channel in place of its earlier entries. A pager whose
    // kept capcode another pager holds on that channel is not written.
    void keep_each_pagers_capcodes(bool on) { keeping_ = on; }
    bool keeps_each_pagers_capcodes() const { return keeping_; }

    // "Deal From a Customer's List": the batch of the table file open
    // deals the capcodes of the list at `path` in its order; the
    // auto-increase boxes and the capcode boxes show where it starts. False
    // (said why) when the list cannot be taken or the ledger refuses it.
    bool deal_from_list(const std::string& path);

    // The pagers of a batch that passed, in the order written.
    struct Batch {
        std::string series;
        std::vector<std::int64_t> passed;  // their reservations
    };
    // The batch written since the last call.
    Batch take_batch();

private:
    // The dealer of the series now in the window: the open table file's,
    // rising as the auto-increase boxes say; made anew when either changes.
    CapcodeDealer* dealer();
    SeriesRun run_in_window() const;
    void settle_single_write(bool passed);
    // The list chosen for the table file open, if any.
    const std::vector<ListedPager>* list_in_use() const;
    bool update_may_start();
    // The pager on the board, logged and backed up as every read is.
    std::optional<PagerImage> read_pager_on_board();
    // The pager's serial to keep with its reservation; nothing (said why)
    // when one is wanted and was not scanned.
    std::optional<std::string> pager_serial();
    bool boxes_go_on_with_series(const CapcodePair& boxes) const;
    void forget_series();
    void note_passed(std::int64_t id);

    Form1Model& model_;
    MessageSink& messages_;
    OperationObserver& records_;
    BoardLinkSequences& link_;
    std::function<std::string()> port_;
    ScannedSerial serial_;
    QString records_option_;
    std::unique_ptr<CapcodeLedger> ledger_;
    std::unique_ptr<CapcodeDealer> dealer_;
    bool continuing_ = false;
    std::optional<CapcodeDeal> writing_;
    // The ledger and reservation of a pager being written on its own.
    std::unique_ptr<CapcodeLedger> single_ledger_;
    std::optional<std::int64_t> single_writing_;
    bool keeping_ = false;
    // The window's own image while a pager is written with its kept fields.
    std::optional<PagerImage> template_;
    std::vector<ListedPager> list_;
    std::string list_table_file_;
    Batch batch_;
};

}  // namespace pagerprog
