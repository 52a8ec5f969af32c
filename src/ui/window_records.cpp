#include "ui/window_records.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include <algorithm>

#include "boards/board_kinds.h"
#include "ledger/qt_records_ledger.h"
#include "ui/form1.h"
#include "ui/label_preview.h"
#include "ui/menu_order.h"
#include "model/window_synth.h"

namespace pagerprog {

namespace {

std::function<std::optional<std::string>()> desktop_list_dialog(QWidget* parent) {
    return [parent]() -> std::optional<std::string> {
        const QString path = QFileDialog::getOpenFileName(parent, QString::fromUtf8(kDealFromCustomersList),
                                                          QString(), QStringLiteral("CSV files (*.csv)"));
        if (path.isEmpty()) return std::nullopt;
        return QFile::encodeName(path).toStdString();
    };
}

}  // namespace

WindowRecords::WindowRecords(Form1& form1, const QString& folder_option)
    : form1_(form1),
      records_(records_folder(folder_option),
               [&form1](const std::string& why) { form1.messages().message(why, MessageSink::Icon::Warning); }),
      messages_(form1.messages()),
      records_option_(folder_option),
      open_folder_([](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }),
      choose_list_(desktop_list_dialog(&form1)) {
    messages_.set_shown_names(ReportNames::WindowCaptions);
    add_menu();
}

WindowRecords::~WindowRecords() { delete menu_; }

void WindowRecords::attach(BoardLinkSequences& link, ProgrammingFlow& flow, std::function<std::string()> port,
                           ScannedSerial serial) {
    Form1Model& model = form1_.model();
    const std::string link_name(board_kind(model.link_kind()).name);
    series_.reset();
    std::function<std::string()> series_port = port;
    operations_ = std::make_unique<OperationRecords>(
        records_, messages_, link, model,
        RecordedPlace{link_name, std::move(port), [&model] { return table_file_name(model); },
                      [&model] { return synth_of(model); }});
    operations_->set_back_up_before_writing(back_up_->isChecked());
    series_ = std::make_unique<WindowSeries>(model, messages_, *operations_, link, std::move(series_port),
                                             std::move(serial), records_option_);
    series_->keep_each_pagers_capcodes(keep_capcodes_->isChecked());
    flow.set_observer(series_.get());
    link_ = &link;
}

std::optional<PagerImage> WindowRecords::read_attached_pager() {
    if (!link_) return std::nullopt;
    link_->ReadSquential();
    link_->put_port_at_rest();
    if (link_->op_failed() != 0) return std::nullopt;
    return link_->read_image();
}

// After the program's own menus, before Help.
void WindowRecords::add_menu() {
    QMenuBar* bar = form1_.menuBar();
    menu_ = new QMenu(QString::fromLatin1(kRecordsMenu), bar);
    menu_->setObjectName(QStringLiteral("mnuRecords"));
    insert_in_menu_order(bar, menu_);

    add_command("mnuContinueLastSeries", kContinueLastSeries, [this] { continue_last_series(); });
    add_command("mnuDealFromCustomersList", kDealFromCustomersList, [this] { deal_from_customer_list(); });
    add_command("mnuCapcodeLedger", kCapcodeLedger, [this] { show_capcode_ledger(); });
    add_command("mnuPrintLabels", kPrintLabels, [this] { print_labels(); });
    add_command("mnuHandOverSheet", kHandOverSheet, [this] { print_handover(); });
    add_command("mnuOpenRecordsFolder", kOpenRecordsFolder, [this] { open_records_folder(); });
    menu_->addSeparator();
    keep_capcodes_ = menu_->addAction(QString::fromLatin1(kKeepEachPagersCapcodes));
    keep_capcodes_->setObjectName(QStringLiteral("mnuKeepEachPagersCapcodes"));
    keep_capcodes_->setCheckable(true);
    QObject::connect(keep_capcodes_, &QAction::toggled, menu_, [this](bool on) { set_keep_each_pagers_capcodes(on); });
    back_up_ = menu_->addAction(QString::fromLatin1(kBackUpBeforeWriting));
    back_up_->setObjectName(QStringLiteral("mnuBackUpBeforeWriting"));
    back_up_->setCheckable(true);
    QObject::connect(back_up_, &QAction::toggled, menu_, [this](bool on) { set_back_up_before_writing(on); });
}

void WindowRecords::add_command(const char* name, const char* text, std::function<void()> command) {
    QAction* action = menu_->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, menu_, std::move(command));
}

void WindowRecords::set_back_up_before_writing(bool on) {
    if (back_up_->isChecked() != on) back_up_->setChecked(on);
    if (operations_) operations_->set_back_up_before_writing(on);
}

// A kept capcode does not rise: the auto-increase boxes are cleared.
void WindowRecords::set_keep_each_pagers_capcodes(bool on) {
    if (keep_capcodes_->isChecked() != on) keep_capcodes_->setChecked(on);
    if (on)
        for (int k = 0; k < 2; ++k) form1_.model().set_auto_increase(k, false);
    if (series_) series_->keep_each_pagers_capcodes(on);
}

void WindowRecords::deal_from_customer_list() {
    form1_.model().focus_background();
    const std::optional<std::string> path = choose_list_();
    if (!path || !series_) return;
    set_keep_each_pagers_capcodes(false);
    series_->deal_from_list(*path);
}

// The capcode boxes and auto-increase boxes take up the series of the table
// file now open where the capcode ledger says it stopped.
void WindowRecords::continue_last_series() {
    Form1Model& model = form1_.model();
    model.focus_background();
    // The window's board link is attached at start-up, so the series is there to continue.
    if (series_) series_->continue_series();
}

void WindowRecords::show_capcode_ledger() {
    if (ledger_window_)
        ledger_window_->reload();
    else
    {
        ledger_window_ = std::make_unique<LedgerWindow>(records_option_, records_.folder(), form1_.messages(),
                                                        choose_csv_path_, &form1_);
        ledger_window_->set_pager_reader([this] { return read_attached_pager(); });
    }
    ledger_window_->show();
    ledger_window_->raise();
    ledger_window_->activateWindow();
}

std::string WindowRecords::capcode_ledger_text() {
    show_capcode_ledger();
    return ledger_window_->totals_text().toStdString();
}

// The series the window's batch deals from: the table file's.
std::string WindowRecords::window_series() const { return table_file_name(form1_.model()); }

std::optional<std::vector<Dealing>> WindowRecords::dealings_of(const std::string& series) {
    try {
        return open_records_ledger(records_option_)->dealings(series);
    } catch (const LedgerError& error) {
        form1_.messages().message(error.what(), MessageSink::Icon::Warning);
        return std::nullopt;
    }
}

void WindowRecords::print_labels() {
    const std::string series = window_series();
    if (const auto dealings = dealings_of(series))
        preview_labels(*dealings, "series " + series, form1_.messages(), &form1_);
}

void WindowRecords::print_handover() {
    const std::string series = window_series();
    if (const auto dealings = dealings_of(series)) preview_handover(series, *dealings, form1_.messages(), &form1_);
}

void WindowRecords::offer_batch_labels() {
    if (!series_) return;
    const WindowSeries::Batch batch = series_->take_batch();
    if (batch.passed.empty()) return;
    const std::string count = batch.passed.size() == 1 ? "the pager" : "the " + std::to_string(batch.passed.size()) + " pagers";
    if (!form1_.messages().ask_yes_no("Print the labels of " + count + " just written?")) return;
    const auto dealings = dealings_of(batch.series);
    if (!dealings) return;
    std::vector<Dealing> written;
    for (const Dealing& d : *dealings)
        if (std::find(batch.passed.begin(), batch.passed.end(), d.id) != batch.passed.end()) written.push_back(d);
    preview_labels(written, "the batch of series " + batch.series, form1_.messages(), &form1_);
}

// Where the desktop cannot show a folder, the path is told instead, in a
// message whose text can be selected and copied.
void WindowRecords::open_records_folder() {
    if (!records_.make_folder() || open_folder_(records_.folder())) return;
    form1_.messages().message(std::string(kNoFileManager) + "\n" + records_.folder().toStdString(),
                              MessageSink::Icon::Information);
}

}  // namespace pagerprog
