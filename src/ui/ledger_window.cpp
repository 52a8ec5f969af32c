#include "ui/ledger_window.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "image/capcode.h"
#include "ledger/capcode_dealer.h"
#include "ledger/handover_csv.h"
#include "ledger/ledger_store.h"
#include "ledger/pager_channel.h"
#include "ledger/qt_records_ledger.h"
#include "ui/label_preview.h"
#include "ui/ledger_table.h"

namespace pagerprog {

namespace {

std::string series_totals(const SeriesSummary& s) {
    std::string text = "Series " + s.name + ":";
    for (std::size_t k = 0; k < 2; ++k)
        if (s.next[k]) text += " next " + capcode_name(static_cast<int>(k)) + " " + std::to_string(*s.next[k]) + ";";
    return text + " " + std::to_string(s.passed) + " passed, " + std::to_string(s.failed) + " failed, " +
           std::to_string(s.unsettled) + " unsettled";
}

CsvPathChooser desktop_save_dialog(QWidget* parent) {
    return [parent](const std::string& suggested) -> std::optional<std::string> {
        const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save As CSV"), QString::fromStdString(suggested),
                                                          QStringLiteral("CSV files (*.csv)"));
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    };
}

QPushButton* add_button(QHBoxLayout* row, const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

}  // namespace

LedgerWindow::LedgerWindow(QString records_option, QString records_folder, MessageSink& messages,
                           CsvPathChooser choose_path, QWidget* parent)
    : QDialog(parent),
      records_option_(std::move(records_option)),
      records_folder_(std::move(records_folder)),
      messages_(messages),
      choose_path_(choose_path ? std::move(choose_path) : desktop_save_dialog(this)) {
    build();
    reload();
}

LedgerWindow::~LedgerWindow() = default;

void LedgerWindow::build() {
    setObjectName(QStringLiteral("frmCapcodeLedger"));
    setWindowTitle(QStringLiteral("Capcode Ledger"));
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);

    totals_ = new QLabel;
    totals_->setObjectName(QStringLiteral("lblTotals"));
    totals_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(totals_);

    auto* finding = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("txtSearch"));
    search_->setPlaceholderText(QStringLiteral("Serial or capcode"));
    search_->setClearButtonEnabled(true);
    series_ = new QComboBox;
    series_->setObjectName(QStringLiteral("cboSeries"));
    finding->addWidget(search_, 1);
    finding->addWidget(series_);
    layout->addLayout(finding);

    table_ = new LedgerTableModel(this);
    shown_ = new LedgerFilterModel(*table_, this);
    view_ = new QTableView;
    view_->setObjectName(QStringLiteral("tblPagers"));
    view_->setModel(shown_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    // Opened in the order dealt; a click on a heading sorts on its column.
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->setSortingEnabled(true);
    layout->addWidget(view_, 1);

    auto* buttons = new QHBoxLayout;
    settle_passed_ = add_button(buttons, "cmdSettlePassed", kSettleAsPassed);
    settle_failed_ = add_button(buttons, "cmdSettleFailed", kSettleAsFailed);
    read_back_ = add_button(buttons, "cmdReadBack", kReadBackAndSettle);
    buttons->addStretch(1);
    save_csv_ = add_button(buttons, "cmdSaveCsv", kSaveAsCsv);
    print_labels_ = add_button(buttons, "cmdPrintLabels", kPrintLabels);
    print_handover_ = add_button(buttons, "cmdHandOverSheet", kHandOverSheet);
    layout->addLayout(buttons);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { shown_->set_search(text); });
    connect(series_, &QComboBox::currentIndexChanged, this, [this] {
        shown_->set_series(chosen_series());
        show_totals();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { update_buttons(); });
    connect(shown_, &QAbstractItemModel::modelReset, this, [this] { update_buttons(); });
    connect(shown_, &QAbstractItemModel::layoutChanged, this, [this] { update_buttons(); });
    connect(settle_passed_, &QPushButton::clicked, this, [this] { settle_selected(DealingState::Passed); });
    connect(settle_failed_, &QPushButton::clicked, this, [this] { settle_selected(DealingState::Failed); });
    connect(read_back_, &QPushButton::clicked, this, [this] { read_back_and_settle(); });
    connect(save_csv_, &QPushButton::clicked, this, [this] { save_csv(); });
    connect(print_labels_, &QPushButton::clicked, this, [this] { print_labels(); });
    connect(print_handover_, &QPushButton::clicked, this, [this] { print_handover(); });
}

void LedgerWindow::reload() {
    std::vector<Dealing> dealings;
    try {
        if (!ledger_) ledger_ = open_records_ledger(records_option_);
        where_ = ledger_->where();
        dealings = ledger_->dealings("");
    } catch (const LedgerError& error) {
        ledger_.reset();
        where_ = error.what();
    }
    table_->set_dealings(std::move(dealings));
    fill_series_list();
    shown_->set_series(chosen_series());
    shown_->set_search(search_->text());
    show_totals();
    update_buttons();
}

void LedgerWindow::fill_series_list() {
    const QString chosen = series_->currentData().toString();
    const QSignalBlocker quiet(series_);
    series_->clear();
    series_->addItem(QString::fromLatin1(kAllSeries), QString());
    for (const SeriesSummary& s : summarize(table_->dealings()))
        series_->addItem(QString::fromStdString(s.name), QString::fromStdString(s.name));
    series_->setCurrentIndex(std::max(0, series_->findData(chosen)));
}

std::string LedgerWindow::chosen_series() const { return series_->currentData().toString().toStdString(); }

QString LedgerWindow::totals_text() const { return totals_->text(); }

void LedgerWindow::show_totals() {
    std::string text = where_;
    const std::string chosen = chosen_series();
    const std::vector<SeriesSummary> all = summarize(table_->dealings());
    if (ledger_ && all.empty()) text += "\nNo capcode has been dealt yet.";
    for (const SeriesSummary& s : all)
        if (chosen.empty() || s.name == chosen) text += "\n" + series_totals(s);
    totals_->setText(QString::fromStdString(text));
}

const Dealing* LedgerWindow::selected() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : &shown_->dealing(rows.front());
}

// Only a reservation that was never settled can be settled here.
void LedgerWindow::update_buttons() {
    const Dealing* pager = selected();
    const bool unsettled = ledger_ && pager && pager->state == DealingState::Reserved;
    settle_passed_->setEnabled(unsettled);
    settle_failed_->setEnabled(unsettled);
    read_back_->setEnabled(unsettled && read_pager_);
    save_csv_->setEnabled(ledger_ != nullptr);
}

// A reservation left unsettled (a crash, a pulled cable) holds its capcode
// until a person says what became of the pager: asked once more here, since
// a pager settled as failed gives its capcodes to the next one.
void LedgerWindow::settle_selected(DealingState state) {
    const Dealing* pager = selected();
    if (!ledger_ || !pager || pager->state != DealingState::Reserved) return;
    const Dealing settled = *pager;
    if (said_being_written(settled)) return;
    const std::string question =
        "Settle capcode " + std::to_string(named_capcode(settled)) + " of series " + settled.series +
        (settled.serial.empty() ? "" : " (serial " + settled.serial + ")") + ", reserved on " + settled.station + " " +
        settled.port + " since " + settled.reserved_at + ", as " + state_word(state) +
        "?\n\nRead the pager back first when you are not sure what it holds.";
    if (messages_.ask_yes_no(question)) settle(settled, state);
}

// Asked as the technician chooses, not as the table was read: the program
// writing a pager may have stopped since, or started since.
bool LedgerWindow::said_being_written(const Dealing& pager) {
    try {
        for (const Dealing& now : ledger_->unsettled(pager.series))
            if (now.id == pager.id && now.owner.running) {
                messages_.message(being_written_text(now), MessageSink::Icon::Warning);
                return true;
            }
    } catch (const LedgerError& error) {
        messages_.message(error.what(), MessageSink::Icon::Warning);
        return true;
    }
    return false;
}

void LedgerWindow::settle(const Dealing& pager, DealingState state) {
    try {
        const HandSettled settled = settle_reservation_by_hand(*ledger_, pager.id, state);
        if (settled.outcome == HandSettling::BeingWritten)
            messages_.message(being_written_text(settled.pager), MessageSink::Icon::Warning);
        else if (!settled)
            messages_.message("capcode " + std::to_string(named_capcode(pager)) + " of series " + pager.series +
                                  " has no reservation waiting to be settled",
                              MessageSink::Icon::Warning);
    } catch (const LedgerError& error) {
        messages_.message(error.what(), MessageSink::Icon::Warning);
    }
    reload();
}

void LedgerWindow::set_pager_reader(PagerReader reader) {
    read_pager_ = std::move(reader);
    update_buttons();
}

// The pager holds what was reserved for it exactly when its four capcodes and
// their enable flags are those of the reservation.
void LedgerWindow::read_back_and_settle() {
    const Dealing* pager = selected();
    if (!ledger_ || !pager || pager->state != DealingState::Reserved || !read_pager_) return;
    const Dealing reserved = *pager;
    if (said_being_written(reserved)) return;
    const std::optional<PagerImage> read = read_pager_();
    if (!read) return;
    const bool holds = addresses_of(*read) == reserved.addresses;
    const DealingState state = holds ? DealingState::Passed : DealingState::Failed;
    const std::string question = std::string("The pager read back ") + (holds ? "holds" : "does not hold") +
                                 " the capcodes reserved as capcode " + std::to_string(named_capcode(reserved)) +
                                 " of series " + reserved.series + ": settle it as " + state_word(state) + "?";
    if (messages_.ask_yes_no(question)) settle(reserved, state);
}

std::vector<Dealing> LedgerWindow::dealings_of(const std::string& series) const {
    std::vector<Dealing> chosen;
    for (const Dealing& d : table_->dealings())
        if (series.empty() || d.series == series) chosen.push_back(d);
    return chosen;
}

// The hand-over list of the series chosen (all when none), in the order
// dealt: what `pagerprog-cli ledger --csv` prints for it.
void LedgerWindow::save_csv() {
    const std::string suggested = QDir(records_folder_).filePath(QStringLiteral("ledger.csv")).toStdString();
    const std::optional<std::string> path = choose_path_(suggested);
    if (!path) return;
    if (const auto why = save_handover_csv(*path, dealings_of(chosen_series())))
        messages_.message(*path + ": " + *why, MessageSink::Icon::Warning);
}

std::string LedgerWindow::series_to_print() {
    std::string series = chosen_series();
    if (series.empty())
        if (const Dealing* pager = selected()) series = pager->series;
    if (series.empty()) messages_.message(kChooseSeriesFirst, MessageSink::Icon::Information);
    return series;
}

void LedgerWindow::print_labels() {
    const std::string series = series_to_print();
    if (!series.empty()) preview_labels(dealings_of(series), "series " + series, messages_, this);
}

void LedgerWindow::print_handover() {
    const std::string series = series_to_print();
    if (!series.empty()) preview_handover(series, dealings_of(series), messages_, this);
}

}  // namespace pagerprog
