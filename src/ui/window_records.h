#pragma once
// The main window's records: the same production log, backups and verify
// reports as the command line, and the window's own "Records" menu beside
// the usual ones: "Continue Last Series", a customer's list to deal from,
// "Capcode Ledger", the labels and the hand-over sheet of the window's
// series, "Open Records Folder" and the checkable "Keep Each Pager's
// Capcodes" and "Back Up Before Writing".

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>
#include <memory>
#include <string>

#include "records/qt_operation_records.h"
#include "records/qt_records.h"
#include "ui/ledger_window.h"
#include "ui/window_series.h"

class QAction;
class QMenu;

namespace pagerprog {

class Form1;

class WindowRecords {
public:
    // `folder_option` is the --records value, empty when not given. Trouble
    // keeping records is told once, in a message box.
    WindowRecords(Form1& form1, const QString& folder_option);
    ~WindowRecords();
    WindowRecords(const WindowRecords&) = delete;
    WindowRecords& operator=(const WindowRecords&) = delete;

    // The messages the board links and the sequences show through.
    RecordingMessages& messages() { return messages_; }
    Records& records() { return records_; }

    // Starts keeping records of what `flow` runs over `link`; `serial` is
    // the pager's scanned serial number, kept with its capcodes.
    void attach(BoardLinkSequences& link, ProgrammingFlow& flow, std::function<std::string()> port,
                ScannedSerial serial);

    // How "Open Records Folder" shows the folder; the desktop's file manager
    // unless replaced. False when nothing could show it.
    void set_folder_opener(std::function<bool(const QString&)> open) { open_folder_ = std::move(open); }

    void continue_last_series();
    // The batch of the table file open deals the capcodes of a customer's
    // list, chosen through `choose_list`.
    void deal_from_customer_list();
    void set_keep_each_pagers_capcodes(bool on);
    void open_records_folder();
    // How "Deal From a Customer's List" asks for the list; the desktop's
    // open dialog unless replaced. Nothing when the technician cancels.
    void set_list_chooser(std::function<std::optional<std::string>()> choose) { choose_list_ = std::move(choose); }
    // How the ledger window asks where to save its CSV file; the desktop's
    // save dialog unless replaced.
    void set_csv_path_chooser(CsvPathChooser choose) { choose_csv_path_ = std::move(choose); }

    // The ledger window, opened afresh (or brought up to date and to the front).
    void show_capcode_ledger();
    // The ledger window while it is open; nullptr before.
    LedgerWindow* ledger_window() const { return ledger_window_.get(); }
    // The series totals above the ledger window's table, read afresh.
    std::string capcode_ledger_text();
    // The labels and the hand-over sheet of the series of the table file open.
    void print_labels();
    void print_handover();
    // After a batch: the labels of the pagers it wrote that passed, offered
    // once; nothing when none did.
    void offer_batch_labels();
    void set_back_up_before_writing(bool on);

    QMenu* menu() const { return menu_; }

private:
    void add_menu();
    // The pager on the window's board, read without touching the window's image.
    std::optional<PagerImage> read_attached_pager();
    void add_command(const char* name, const char* text, std::function<void()> command);
    std::string window_series() const;
    // The dealings of `series` from the ledger; nothing (said why) when it cannot be read.
    std::optional<std::vector<Dealing>> dealings_of(const std::string& series);

    Form1& form1_;
    Records records_;
    RecordingMessages messages_;
    QString records_option_;
    std::unique_ptr<OperationRecords> operations_;
    std::unique_ptr<WindowSeries> series_;
    std::function<bool(const QString&)> open_folder_;
    CsvPathChooser choose_csv_path_;
    std::unique_ptr<LedgerWindow> ledger_window_;
    // The window's board, once attached: the ledger window reads pagers back through it.
    BoardLinkSequences* link_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* back_up_ = nullptr;
    QAction* keep_capcodes_ = nullptr;
    std::function<std::optional<std::string>()> choose_list_;
};

// The texts of the window's records menu and of what it tells.
inline constexpr const char* kDealFromCustomersList = "Deal From a Customer's List\u2026";
inline constexpr const char* kKeepEachPagersCapcodes = "Keep Each Pager's Capcodes";
inline constexpr const char* kRecordsMenu = "Records";
inline constexpr const char* kContinueLastSeries = "Continue Last Series";
inline constexpr const char* kOpenRecordsFolder = "Open Records Folder";
inline constexpr const char* kBackUpBeforeWriting = "Back Up Before Writing";
inline constexpr const char* kNoFileManager = "No file manager is registered to show the records folder. It is:";
inline constexpr const char* kCapcodeLedger = "Capcode Ledger";

}  // namespace pagerprog
