#include "ui/window_records.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "image/capcode.h"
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
constexpr std::array<const char*, 2> kCapcodeNames = {"1st capcode", "2nd capcode"};

}  // namespace

WindowRecords::WindowRecords(Form1& form1, const QString& folder_option)
    : form1_(form1),
      records_(records_folder(folder_option),
               [&form1](const std::string& why) { form1.messages().message(why, MessageSink::Icon::Warning); }),
      messages_(form1.messages()),
      open_folder_([](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }) {
    messages_.set_shown_names(ReportNames::WindowCaptions);
    add_menu();
}

WindowRecords::~WindowRecords() { delete menu_; }

void WindowRecords::attach(BoardLinkSequences& link, ProgrammingFlow& flow, std::function<std::string()> port) {
    Form1Model& model = form1_.model();
    const char* link_name = model.link_kind() == LinkKind::Usb ? "USB" : "LPT";
    operations_ = std::make_unique<OperationRecords>(
        records_, messages_, link, model,
        RecordedPlace{link_name, std::move(port), [&model] { return table_file_name(model); },
                      [&model] { return window_synth(model); }});
    operations_->set_back_up_before_writing(back_up_->isChecked());
    flow.set_observer(operations_.get());
}

// Beside the described menus, before Help.
void WindowRecords::add_menu() {
    QMenuBar* bar = form1_.menuBar();
    menu_ = new QMenu(QString::fromLatin1(kRecordsMenu), bar);
    menu_->setObjectName(QStringLiteral("mnuRecords"));
    insert_in_menu_order(bar, menu_);

    QAction* resume = menu_->addAction(QString::fromLatin1(kContinueLastSeries));
    resume->setObjectName(QStringLiteral("mnuContinueLastSeries"));
    QObject::connect(resume, &QAction::triggered, menu_, [this] { continue_last_series(); });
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
// file now open where the log says it stopped.
void WindowRecords::continue_last_series() {
    Form1Model& model = form1_.model();
    model.focus_background();
    const std::string file = table_file_name(model);
    const auto point = series_continuation(records_.read_log(), file);
    if (!point) {
        form1_.messages().message("No series written from " + (file.empty() ? std::string("this table") : file) +
                                      " in the production log.",
                                  MessageSink::Icon::Information);
        return;
    }
    for (int k = 0; k < 2; ++k) {
        const auto i = static_cast<std::size_t>(k);
        model.set_value(kAutoIncreaseBoxes[i], point->auto_increase[i] ? 1 : 0);
        if (!point->auto_increase[i]) continue;
        if (point->next[i] > kCapcodeMaxEntry) {
            form1_.messages().message(std::string("The series has used its last ") + kCapcodeNames[i] + ".",
                                      MessageSink::Icon::Warning);
            continue;
        }
        store_capcode(model.working_image(), k, point->next[i]);
        model.set_capcode_box_text(k, capcode_text(model.working_image(), k));
    }
}

// Where the desktop cannot show a folder, the path is told instead, in a
// message whose text can be selected and copied.
void WindowRecords::open_records_folder() {
    if (!records_.make_folder() || open_folder_(records_.folder())) return;
    form1_.messages().message(std::string(kNoFileManager) + "\n" + records_.folder().toStdString(),
                              MessageSink::Icon::Information);
}

}  // namespace pagerprog
