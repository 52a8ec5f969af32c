#include "ui/window_records.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "image/capcode.h"
#include "ledger/ledger_store.h"
#include "ledger/qt_records_ledger.h"
#include "ui/form1.h"
#include "ui/menu_order.h"

namespace pagerprog {

namespace {

SynthSettings window_synth(const Form1Model& model) {
    return {model.band(), model.channel_khz(), model.pll_mutl(), {}};
}

std::string table_file_name(const Form1Model& model) {
    return QFileInfo(QString::fromStdString(model.table_path())).fileName().toStdString();
}

constexpr std::array<const char*, 2> kAutoIncreaseBoxes = {"optAuto1", "optAuto2"};

}  // namespace

WindowRecords::WindowRecords(Form1& form1, const QString& folder_option)
    : form1_(form1),
      records_(records_folder(folder_option),
               [&form1](const std::string& why) { form1.messages().message(why, MessageSink::Icon::Warning); }),
      messages_(form1.messages()),
      records_option_(folder_option),
      open_folder_([](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }) {
    messages_.set_shown_names(ReportNames::WindowCaptions);
    add_menu();
}

WindowRecords::~WindowRecords() { delete menu_; }

void WindowRecords::attach(BoardLinkSequences& link, ProgrammingFlow& flow, std::function<std::string()> port,
                           ScannedSerial serial) {
    Form1Model& model = form1_.model();
    const char* link_name = model.link_kind() == LinkKind::Usb ? "USB" : "LPT";
    series_.reset();
    std::function<std::string()> series_port = port;
    operations_ = std::make_unique<OperationRecords>(
        records_, messages_, link, model,
        RecordedPlace{link_name, std::move(port), [&model] { return table_file_name(model); },
                      [&model] { return window_synth(model); }});
    operations_->set_back_up_before_writing(back_up_->isChecked());
    series_ = std::make_unique<WindowSeries>(model, messages_, *operations_, link, std::move(series_port),
                                             std::move(serial), records_option_);
    flow.set_observer(series_.get());
}

// After the program's own menus, before Help.
void WindowRecords::add_menu() {
    QMenuBar* bar = form1_.menuBar();
    menu_ = new QMenu(QString::fromLatin1(kRecordsMenu), bar);
    menu_->setObjectName(QStringLiteral("mnuRecords"));
    insert_in_menu_order(bar, menu_);

    QAction* resume = menu_->addAction(QString::fromLatin1(kContinueLastSeries));
    resume->setObjectName(QStringLiteral("mnuContinueLastSeries"));
    QObject::connect(resume, &QAction::triggered, menu_, [this] { continue_last_series(); });
    QAction* ledger = menu_->addAction(QString::fromLatin1(kCapcodeLedger));
    ledger->setObjectName(QStringLiteral("mnuCapcodeLedger"));
    QObject::connect(ledger, &QAction::triggered, menu_, [this] { show_capcode_ledger(); });
    QAction* open = menu_->addAction(QString::fromLatin1(kOpenRecordsFolder));
    open->setObjectName(QStringLiteral("mnuOpenRecordsFolder"));
    QObject::connect(open, &QAction::triggered, menu_, [this] { open_records_folder(); });
    menu_->addSeparator();
    back_up_ = menu_->addAction(QString::fromLatin1(kBackUpBeforeWriting));
    back_up_->setObjectName(QStringLiteral("mnuBackUpBeforeWriting"));
    back_up_->setCheckable(true);
    QObject::connect(back_up_, &QAction::toggled, menu_, [this](bool on) { set_back_up_before_writing(on); });
}

void WindowRecords::set_back_up_before_writing(bool on) {
    if (back_up_->isChecked() != on) back_up_->setChecked(on);
    if (operations_) operations_->set_back_up_before_writing(on);
}

// The capcode boxes and auto-increase boxes take up the series of the table
// file now open where the capcode ledger says it stopped.
void WindowRecords::continue_last_series() {
    Form1Model& model = form1_.model();
    model.focus_background();
    // The window's board link is attached at start-up, so the series is there to continue.
    if (series_) series_->continue_series();
}

std::string WindowRecords::capcode_ledger_text() const {
    try {
        const std::unique_ptr<CapcodeLedger> ledger = open_records_ledger(records_option_);
        std::string text = ledger->where() + "\n";
        const std::vector<SeriesSummary> all = summarize(ledger->dealings(""));
        if (all.empty()) text += "\nNo capcode has been dealt yet.";
        for (const SeriesSummary& s : all) {
            text += "\nSeries " + s.name + ":";
            for (std::size_t k = 0; k < 2; ++k)
                if (s.next[k]) text += " next " + capcode_name(static_cast<int>(k)) + " " + std::to_string(*s.next[k]) + ";";
            text += " " + std::to_string(s.passed) + " passed, " + std::to_string(s.failed) + " failed, " +
                    std::to_string(s.unsettled) + " unsettled";
            for (const Dealing& d : s.unsettled_dealings)
                text += "\n  unsettled: capcode " + std::to_string(named_capcode(d)) + " on " + d.station + " " + d.port +
                        " since " + d.reserved_at;
        }
        return text;
    } catch (const LedgerError& error) {
        return error.what();
    }
}

void WindowRecords::show_capcode_ledger() {
    form1_.messages().message(capcode_ledger_text(), MessageSink::Icon::Information);
}

// Where the desktop cannot show a folder, the path is told instead, in a
// message whose text can be selected and copied.
void WindowRecords::open_records_folder() {
    if (!records_.make_folder() || open_folder_(records_.folder())) return;
    form1_.messages().message(std::string(kNoFileManager) + "\n" + records_.folder().toStdString(),
                              MessageSink::Icon::Information);
}

}  // namespace pagerprog
