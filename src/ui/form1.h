#pragma once
// Form1, the main window: the two setting pages, the tabs, the two modes, the
// status line and the menus. Its widgets mirror Form1Model and forward the
// technician's clicks, keys and focus changes to it; the window itself only
// builds the widgets from the design table, scales them with the window and
// shows the model's state.

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/usb/usb_link.h"
#include "model/file_dialogs.h"
#include "ui/form1_design.h"
#include "model/form1_model.h"
#include "ui/sound_output.h"

class QAction;
class QMenu;
class QStyle;

namespace pagerprog {

class Form1 final : public QMainWindow, private Form1Host {
    Q_OBJECT
public:
    // Without `messages` the window shows modal message boxes; without
    // `dialogs`, the desktop's file dialogs. Both must outlive the window.
    explicit Form1(LinkKind link_kind, MessageSink* messages = nullptr, FileDialogs* dialogs = nullptr,
                   QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence, once, before the window is first shown. An empty
    // `app_path` stands for the folder of the user's files (ui/user_files.h).
    void load(const std::string& app_path = {});

    Form1Model& model() { return model_; }
    MessageSink& messages() { return *messages_; }
    BoardStatusView& board_status() { return model_; }
    // The presence monitor's timer: 1000 ms, stopped until the link starts it.
    QTimer& timer1() { return timer1_; }
    MonitorTimer& monitor_timer() { return *monitor_timer_; }

    // Where the window's records are kept (the --records folder); until told,
    // the folder every program uses by default.
    void set_records_folder(QString folder) { records_folder_ = std::move(folder); }
    // The sound output the test page plays on (it must outlive the window);
    // until told, the machine's own, asked when the test page opens.
    void set_sound_output(SoundOutput* sound) { sound_ = sound; }

    // The widget of a control or window part by its name ("chkCtl(10)", "picTabBack").
    QWidget* widget(std::string_view name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The geometry and font every resize scales: the design values.
    struct LayoutRecord {
        QWidget* widget;
        bool keeps_height;  // drop-down lists: their height follows their font
        double left, top, width, height;  // twips
        double points;
    };

    // Form1Host
    void control_changed(const Control& control) override;
    void part_changed(WindowPart part) override;
    void move_focus(std::string_view name) override;
    void let_events_run() override;
    void record_layout() override;

    void build_widgets();
    QWidget* create_widget(const WidgetDesign& design, QWidget* parent);
    QWidget* create_choice_widget(const WidgetDesign& design, QWidget* parent);
    void build_menus();
    void build_page_keys();
    QAction* add_command(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys,
                         std::function<void()> command);
    void show_model();
    void rescale();
    void show_status_color();

    std::unique_ptr<MessageSink> own_messages_;
    MessageSink* messages_;
    std::unique_ptr<FileDialogs> own_dialogs_;
    Form1Model model_;
    QTimer timer1_;
    std::unique_ptr<MonitorTimer> monitor_timer_;
    std::unique_ptr<QStyle> indicator_style_;  // of the check boxes and option buttons
    QString records_folder_;
    SoundOutput* sound_ = nullptr;

    QWidget* client_ = nullptr;
    QMenu* mnuPager_ = nullptr;
    std::vector<LayoutRecord> layout_;
    double ref_width_ = 0;   // twips
    double ref_height_ = 0;
};

}  // namespace pagerprog
