#pragma once
// The window Records > "Capcode Ledger" opens: every pager of the capcode
// ledger in a table (sorted on the column clicked, found by its serial or a
// capcode as it is typed, one series or all), each series' totals above it,
// a pager whose reservation was never settled settled from here (after the
// window offers to read it back), the
// hand-over list saved as CSV, and the labels and the hand-over sheet of a
// series printed.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/pager_image.h"
#include "ledger/capcode_ledger.h"
#include "link/host.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace pagerprog {

class LedgerTableModel;
class LedgerFilterModel;

// Asks where to save the CSV file, starting from `suggested`; nothing when
// the technician cancels.
using CsvPathChooser = std::function<std::optional<std::string>(const std::string& suggested)>;

class LedgerWindow final : public QDialog {
    Q_OBJECT
public:
    // `records_option`: the --records value (a folder or a URL), empty when
    // not given; `records_folder`: where the CSV file is first offered.
    // Without `choose_path`, the desktop's save dialog.
    LedgerWindow(QString records_option, QString records_folder, MessageSink& messages, CsvPathChooser choose_path = {},
                 QWidget* parent = nullptr);
    ~LedgerWindow() override;

    // Reads the ledger afresh, keeping the search and the series chosen.
    void reload();
    // Reads the pager attached to the window's board; nothing when the read
    // failed (the read has said why).
    using PagerReader = std::function<std::optional<PagerImage>()>;
    void set_pager_reader(PagerReader reader);
    // The location of the ledger and the totals of the series shown.
    QString totals_text() const;

    void settle_selected(DealingState state);
    // Reads the attached pager back and settles the selected reservation by
    // what it holds, after the technician agrees.
    void read_back_and_settle();
    void save_csv();
    void print_labels();
    void print_handover();

private:
    void build();
    void fill_series_list();
    void show_totals();
    void update_buttons();
    void settle(const Dealing& pager, DealingState state);
    // Whether `pager`'s program still runs, said when it does.
    bool said_being_written(const Dealing& pager);
    std::string chosen_series() const;
    // The series chosen, else that of the selected pager; empty (said why) when neither.
    std::string series_to_print();
    const Dealing* selected() const;
    std::vector<Dealing> dealings_of(const std::string& series) const;

    QString records_option_;
    QString records_folder_;
    MessageSink& messages_;
    CsvPathChooser choose_path_;
    PagerReader read_pager_;
    std::unique_ptr<CapcodeLedger> ledger_;
    std::string where_;

    LedgerTableModel* table_ = nullptr;
    LedgerFilterModel* shown_ = nullptr;
    QLabel* totals_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* series_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* settle_passed_ = nullptr;
    QPushButton* settle_failed_ = nullptr;
    QPushButton* read_back_ = nullptr;
    QPushButton* save_csv_ = nullptr;
    QPushButton* print_labels_ = nullptr;
    QPushButton* print_handover_ = nullptr;
};

// The texts of the window.
inline constexpr const char* kAllSeries = "All series";
inline constexpr const char* kSettleAsPassed = "Settle as Passed";
inline constexpr const char* kSettleAsFailed = "Settle as Failed";
inline constexpr const char* kReadBackAndSettle = "Read Back and Settle\u2026";
inline constexpr const char* kSaveAsCsv = "Save As CSV\u2026";
inline constexpr const char* kChooseSeriesFirst = "Choose a series, or a pager of one, first.";

}  // namespace pagerprog
