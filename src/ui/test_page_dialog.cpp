#include "ui/test_page_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

#include "image/capcode.h"
#include "image/field_map.h"
#include "paging/wav_file.h"
#include "records/qt_records.h"
#include "records/test_page_record.h"
#include "model/form1_model.h"
#include "ui/menu_order.h"
#include "ui/user_files.h"

namespace pagerprog {

namespace {


QString qt_text(const std::string& text) { return QString::fromStdString(text); }

// The field's caption and value as the main window shows them.
QLabel* field_label(const PagerImage& image, const char* name, QWidget* parent) {
    const FieldSpec& field = *find_field(name);
    auto* label = new QLabel(qt_text(field_text(image, field)), parent);
    label->setObjectName(QStringLiteral("lbl_") + QString::fromLatin1(name));
    return label;
}

std::optional<std::string> desktop_save_dialog(QWidget* parent, const std::string& suggested) {
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save Test Page"), qt_text(suggested),
                                                      QStringLiteral("WAV files (*.wav)"));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace

TestPageDialog::TestPageDialog(const PagerImage& image, std::string table_path, std::string files_folder,
                               QString records_folder, MessageSink& messages, WavPathChooser choose_path,
                               SoundOutput* sound, QWidget* parent)
    : QDialog(parent),
      image_(image),
      table_path_(std::move(table_path)),
      files_folder_(std::move(files_folder)),
      records_folder_(std::move(records_folder)),
      messages_(messages),
      choose_path_(choose_path ? std::move(choose_path)
                               : WavPathChooser([this](const std::string& s) { return desktop_save_dialog(this, s); })),
      own_sound_(sound ? nullptr : system_sound_output()),
      sound_(sound ? sound : own_sound_.get()) {
    setObjectName(QStringLiteral("TestPageDialog"));
    setWindowTitle(QStringLiteral("Test Page"));
    build();
}

TestPageDialog::~TestPageDialog() = default;

void TestPageDialog::build() {
    auto* layout = new QVBoxLayout(this);

    auto* pick = new QGroupBox(QStringLiteral("Capcodes to page"), this);
    auto* pick_layout = new QVBoxLayout(pick);
    for (const int k : paging::enabled_capcodes(image_)) {
        auto* box = new QCheckBox(QString::fromLatin1(kCapcodeOrdinals[static_cast<std::size_t>(k)]) +
                                      QStringLiteral(" Capcode ") + qt_text(capcode_text(image_, k)),
                                  pick);
        box->setObjectName(QStringLiteral("chkPage(%1)").arg(k));
        box->setChecked(true);
        pick_layout->addWidget(box);
        capcodes_.emplace_back(box, k);
    }
    if (capcodes_.empty()) pick_layout->addWidget(new QLabel(QStringLiteral("No capcode is enabled in this image."), pick));
    layout->addWidget(pick);

    auto* form = new QFormLayout;
    message_ = new QLineEdit(this);
    message_->setObjectName(QStringLiteral("txtMessage"));
    message_->setMaxLength(static_cast<int>(paging::kMaxMessageLength));
    if (!capcodes_.empty()) message_->setText(qt_text(capcode_text(image_, capcodes_.front().second)));
    // As in the logo box, a typed u is the pager's U.
    connect(message_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = message_->cursorPosition();
        message_->setText(text.toUpper());
        message_->setCursorPosition(cursor);
    });
    form->addRow(QStringLiteral("Message (0-9, space, U, -, [, ])"), message_);
    form->addRow(qt_text(std::string(find_field("baud_rate")->caption)), field_label(image_, "baud_rate", this));
    form->addRow(qt_text(std::string(find_field("pager_signal_polarity")->caption)),
                 field_label(image_, "pager_signal_polarity", this));
    layout->addLayout(form);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton(QStringLiteral("Save..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("cmdSave"));
    play_ = buttons->addButton(QStringLiteral("Play"), QDialogButtonBox::ActionRole);
    play_->setObjectName(QStringLiteral("cmdPlay"));
    auto* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(save, &QPushButton::clicked, this, &TestPageDialog::save);
    connect(play_, &QPushButton::clicked, this, &TestPageDialog::play);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (const auto why = sound_->unavailable()) {
        play_->setEnabled(false);
        play_->setToolTip(qt_text(*why));
    }
}

void TestPageDialog::show_status(const QString& text) {
    status_->setText(text);
    keep_fields_readable();
}

// The status line wraps, so it needs more height the narrower the dialog is,
// and Qt then lifts the window's whole minimum size: the dialog keeps its
// fields' width and, at every width, the height they need.
void TestPageDialog::keep_fields_readable() {
    layout()->activate();
    setMinimumWidth(layout()->totalMinimumSize().width());
    setMinimumHeight(layout()->totalHeightForWidth(width()));
}

void TestPageDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    keep_fields_readable();
}

paging::TestPageRequest TestPageDialog::request() const {
    paging::TestPageRequest request;
    for (const auto& [box, k] : capcodes_)
        if (box->isChecked()) request.addresses.push_back(capcode_value(image_, k));
    request.message = message_->text().toStdString();
    request.baud = paging::image_baud(image_);
    request.polarity = paging::image_polarity(image_);
    return request;
}

std::optional<paging::TestPageRequest> TestPageDialog::checked_request() {
    const paging::TestPageRequest page = request();
    if (const auto refusal = paging::refusal_of(page)) {
        messages_.message(*refusal, MessageSink::Icon::Warning);
        return std::nullopt;
    }
    return page;
}

std::string TestPageDialog::suggested_path() const {
    const QFileInfo table(qt_text(table_path_));
    const QString name = (table_path_.empty() ? QStringLiteral("test_page") : table.completeBaseName() + "_page") +
                         QStringLiteral(".wav");
    const QFileInfo folder(table.absolutePath());
    const QString where = (!table_path_.empty() && folder.isDir() && folder.isWritable()) ? table.absolutePath()
                                                                                          : qt_text(files_folder_);
    return QDir(where).filePath(name).toStdString();
}

void TestPageDialog::log(const paging::TestPageRequest& request, const std::string& result, const std::string& outcome) {
    Records records(records_folder_, [this](const std::string& why) { messages_.message(why, MessageSink::Icon::Warning); });
    LogRecord record = test_page_record(image_, request, result, outcome);
    if (!table_path_.empty()) record.table_file = QFileInfo(qt_text(table_path_)).fileName().toStdString();
    records.log(record);
}

void TestPageDialog::save() {
    const auto page = checked_request();
    if (!page) return;
    const auto path = choose_path_(suggested_path());
    if (!path) return;
    const std::vector<std::int16_t> samples = paging::test_page_samples(*page);
    const auto failure = paging::write_wav_file(*path, samples, page->sample_rate);
    const std::string said = failure ? "The test page could not be saved to " + *path + ": " + *failure : "";
    log(*page, failure ? said : std::string(kLoggedOk), failure ? "not saved" : "saved to " + *path);
    if (failure) {
        show_status({});
        messages_.message(said, MessageSink::Icon::Warning);
        return;
    }
    show_status(QStringLiteral("Saved ") + qt_text(*path) + QStringLiteral(" (") +
                qt_text(paging::audio_length_text(samples.size(), page->sample_rate)) + QStringLiteral(" of audio)."));
}

void TestPageDialog::play() {
    const auto page = checked_request();
    if (!page) return;
    std::vector<std::int16_t> samples = paging::test_page_samples(*page);
    const QString length = qt_text(paging::audio_length_text(samples.size(), page->sample_rate));
    const auto failure = sound_->play(std::move(samples), page->sample_rate);
    const std::string said = failure ? "The test page could not be played: " + *failure : "";
    log(*page, failure ? said : std::string(kLoggedOk), "played");
    if (failure) {
        show_status({});
        messages_.message(said, MessageSink::Icon::Warning);
        return;
    }
    show_status(QStringLiteral("Playing the test page (") + length + QStringLiteral(")."));
}

void add_test_menu(QMenuBar* bar, Form1Model& model, MessageSink& messages, const QString& records_folder,
                   SoundOutput* const& sound, QWidget* parent) {
    auto* menu = new QMenu(QStringLiteral("Test"), bar);
    menu->setObjectName(QStringLiteral("mnuTest"));
    insert_in_menu_order(bar, menu);
    QAction* page = menu->addAction(QStringLiteral("Test Page..."));
    page->setObjectName(QStringLiteral("mnuTestPage"));
    QObject::connect(page, &QAction::triggered, parent, [&model, &messages, &records_folder, &sound, parent] {
        model.focus_background();
        const QString files = user_files_folder(QString::fromStdString(model.app_path()));
        TestPageDialog(model.pager_image(), model.table_path(), files.toStdString(), records_folder, messages, {},
                       sound, parent)
            .exec();
    });
}

}  // namespace pagerprog
