#pragma once
// Test ▸ "Test Page...": a numeric page to the pager's own capcodes at the
// image's baud rate and polarity, saved as a WAV file for a transmitter or
// played through the sound output. Every page saved or played goes into the
// production log.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/pager_image.h"
#include "link/host.h"
#include "paging/test_page.h"
#include "ui/sound_output.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace pagerprog {

class Form1Model;

// Asks where to save the WAV file, starting from `suggested`; nothing when
// the technician cancels.
using WavPathChooser = std::function<std::optional<std::string>(const std::string& suggested)>;

class TestPageDialog final : public QDialog {
    Q_OBJECT
public:
    // The WAV file is offered beside the table file where that folder takes
    // files, else in `files_folder`. Pages saved or played are logged in
    // `records_folder`. Without `choose_path`, the desktop's save dialog;
    // without `sound`, the machine's sound output. `messages` reports
    // refusals and failures.
    TestPageDialog(const PagerImage& image, std::string table_path, std::string files_folder, QString records_folder,
                   MessageSink& messages, WavPathChooser choose_path = {}, SoundOutput* sound = nullptr,
                   QWidget* parent = nullptr);
    ~TestPageDialog() override;

    // The page as the dialog's controls describe it now.
    paging::TestPageRequest request() const;

    void save();
    void play();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void show_status(const QString& text);
    void keep_fields_readable();
    std::optional<paging::TestPageRequest> checked_request();
    void log(const paging::TestPageRequest& request, const std::string& result, const std::string& outcome);
    std::string suggested_path() const;

    PagerImage image_;
    std::string table_path_;
    std::string files_folder_;
    QString records_folder_;
    MessageSink& messages_;
    WavPathChooser choose_path_;
    std::unique_ptr<SoundOutput> own_sound_;
    SoundOutput* sound_;

    std::vector<std::pair<QCheckBox*, int>> capcodes_;  // box, capcode 0 to 3
    QLineEdit* message_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* play_ = nullptr;
};

// Adds the menu "Test" with "Test Page..." to the main window's menu bar.
// `records_folder` and `sound` are read each time the dialog opens: the window
// learns its records folder (the --records option) after its menus are built.
// A null `sound` is the machine's own sound output.
void add_test_menu(QMenuBar* bar, Form1Model& model, MessageSink& messages, const QString& records_folder,
                   SoundOutput* const& sound, QWidget* parent);

}  // namespace pagerprog
