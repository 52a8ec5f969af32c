#include "ui/form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>

#include <algorithm>

#include "image/field_map.h"
#include "records/qt_records.h"
#include "ui/about_box.h"
#include "ui/background_picture.h"
#include "ui/drop_down_list.h"
#include "ui/entry_box.h"
#include "ui/face_font.h"
#include "ui/message_box_sink.h"
#include "ui/mode_button.h"
#include "ui/scaled_indicator_style.h"
#include "ui/system_file_dialogs.h"
#include "ui/test_page_dialog.h"
#include "ui/user_files.h"

namespace pagerprog {

namespace {

constexpr QRgb kPageGrey = 0xE0E0E0;
constexpr QRgb kTeal = 0x008080;

QString qt_name(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The caption a widget shows: its own, or the field map's for the control it
// is or names.
QString caption_of(const WidgetDesign& design) {
    if (!design.caption.empty()) return qt_text(design.caption);
    const std::string_view control = design.buddy.empty() ? design.name : design.buddy;
    for (const FieldSpec& field : field_map())
        if (field.control == control) return qt_text(field.caption);
    return {};
}

void paint(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

void fill(QWidget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    paint(widget, widget->backgroundRole(), color);
}

// Drop-down lists keep the height their font gives them.
bool keeps_height(const QWidget* widget) {
    const QString name = widget->objectName();
    return name.startsWith(QLatin1String("cbo")) || name.startsWith(QLatin1String("Com"));
}

class QtMonitorTimer final : public MonitorTimer {
public:
    explicit QtMonitorTimer(QTimer& timer) : timer_(timer) {}
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }

private:
    QTimer& timer_;
};

}  // namespace

Form1::Form1(LinkKind link_kind, MessageSink* messages, FileDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent),
      own_messages_(messages ? nullptr : std::make_unique<MessageBoxSink>(this)),
      messages_(messages ? messages : own_messages_.get()),
      own_dialogs_(dialogs ? nullptr : std::make_unique<SystemFileDialogs>(this)),
      model_(link_kind, *messages_),
      monitor_timer_(std::make_unique<QtMonitorTimer>(timer1_)),
      indicator_style_(std::make_unique<ScaledIndicatorStyle>()),
      records_folder_(records_folder()) {
    setObjectName(QStringLiteral("Form1"));
    model_.set_file_dialogs(dialogs ? dialogs : own_dialogs_.get());
    timer1_.setObjectName(QStringLiteral("Timer1"));
    timer1_.setInterval(1000);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    build_widgets();
    build_menus();
    build_page_keys();
    client_->resize(twips_to_pixels(kDesignClientWidth), twips_to_pixels(kDesignClientHeight));
    client_->installEventFilter(this);
    resize(client_->width(), client_->height() + menuBar()->sizeHint().height());

    model_.attach(this);
    show_model();
}

Form1::~Form1() {
    // The widgets report to the model until they are gone, so they go first.
    model_.attach(nullptr);
    delete takeCentralWidget();
}

void Form1::load(const std::string& app_path) {
    model_.start_up(app_path.empty() ? user_files_folder(QCoreApplication::applicationDirPath()).toStdString() : app_path);
}

QWidget* Form1::widget(std::string_view name) const { return client_->findChild<QWidget*>(qt_name(name)); }

// ---------------------------------------------------------------- building

void Form1::build_widgets() {
    for (const WidgetDesign& design : form1_design()) {
        QWidget* parent = design.parent.empty() ? client_ : widget(design.parent);
        QWidget* w = create_widget(design, parent);
        w->setObjectName(qt_name(design.name));
        w->setFont(face_font(design.face, design.points));
        w->setGeometry(twips_to_pixels(design.left), twips_to_pixels(design.top), twips_to_pixels(design.width),
                       twips_to_pixels(design.height));
        if (keeps_height(w)) w->resize(w->width(), DropDownList::height_for(w->font()));
        if (!design.tooltip.empty()) w->setToolTip(qt_text(design.tooltip));
    }
}

QWidget* Form1::create_widget(const WidgetDesign& design, QWidget* parent) {
    const QString caption = caption_of(design);
    switch (design.kind) {
        case WidgetKind::Background: {
            auto* background = new BackgroundPicture(parent);
            background->on_mouse_move([this] { model_.mouse_over_background(); });
            return background;
        }
        case WidgetKind::Page: {
            auto* page = new QWidget(parent);
            fill(page, QColor(kPageGrey));
            return page;
        }
        case WidgetKind::Strip: {
            auto* strip = new QFrame(parent);
            strip->setFrameShape(QFrame::Panel);
            strip->setFrameShadow(QFrame::Sunken);
            return strip;
        }
        case WidgetKind::Frame: return new QGroupBox(caption, parent);
        case WidgetKind::Label: return new QLabel(caption, parent);
        case WidgetKind::StatusLine: {
            auto* status = new QLabel(caption, parent);
            status->setFrameShape(QFrame::Box);
            return status;
        }
        case WidgetKind::TabLabel: {
            auto* tab = new QLabel(caption, parent);
            tab->setAlignment(Qt::AlignCenter);
            tab->setFrameShape(QFrame::Box);
            fill(tab, tab->palette().color(QPalette::Dark));
            paint(tab, QPalette::WindowText, Qt::white);
            return tab;
        }
        case WidgetKind::TabButton: {
            auto* tab = new QPushButton(caption, parent);
            tab->setCursor(Qt::PointingHandCursor);
            tab->setFocusPolicy(Qt::NoFocus);
            const Page page = design.name == "EMoptStatus" ? Page::AlertAndStatus : Page::CodeAndFeatures;
            connect(tab, &QPushButton::clicked, this, [this, page] { model_.choose_page(page); });
            return tab;
        }
        case WidgetKind::ModeButton: {
            auto* mode = new ModeButton(caption, parent);
            mode->setStyle(indicator_style_.get());
            fill(mode, QColor(kTeal));
            paint(mode, QPalette::WindowText, Qt::white);
            const Mode chosen = design.name == "WriteOpt" ? Mode::Write : Mode::Modify;
            connect(mode, &QRadioButton::toggled, this, [this, chosen](bool on) {
                if (on) model_.choose_mode(chosen);
            });
            return mode;
        }
        case WidgetKind::CheckBox:
        case WidgetKind::List:
        case WidgetKind::TextBox: return create_choice_widget(design, parent);
    }
    return new QWidget(parent);
}

// The controls that edit the image: they hand every change to the model.
QWidget* Form1::create_choice_widget(const WidgetDesign& design, QWidget* parent) {
    const std::string name(design.name);
    const Control& control = model_.control(name);
    switch (design.kind) {
        case WidgetKind::CheckBox: {
            auto* box = new QCheckBox(caption_of(design), parent);
            box->setStyle(indicator_style_.get());
            connect(box, &QCheckBox::toggled, this, [this, name](bool on) { model_.set_value(name, on ? 1 : 0); });
            return box;
        }
        case WidgetKind::List: {
            auto* list = new DropDownList(parent);
            for (const std::string& entry : control.entries) list->addItem(qt_text(entry));
            list->setCurrentIndex(control.value);
            // The wheel turns a list only once it has the focus (see eventFilter),
            // so the wheel gives it none.
            list->setFocusPolicy(Qt::StrongFocus);
            list->installEventFilter(this);
            // Every choice a person makes, also of the entry shown.
            connect(list, &QComboBox::activated, this, [this, name](int position) { model_.choose(name, position); });
            return list;
        }
        default: return new EntryBox(model_, qt_name(design.name), control.max_length, parent);
    }
}

void Form1::build_menus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    add_command(file, "mnuOpen", "Open", QKeySequence(QStringLiteral("Ctrl+O")), [this] { model_.open_command(); });
    add_command(file, "mnuSave", "Save ", QKeySequence(QStringLiteral("Ctrl+S")), [this] { model_.save_command(); });
    add_command(file, "mnuSaveAs", "Save As...", QKeySequence(QStringLiteral("Ctrl+A")),
                [this] { model_.save_as_command(); });
    file->addSeparator();
    add_command(file, "mnuExit", "Exit", QKeySequence(QStringLiteral("Ctrl+X")), [this] { close(); });

    mnuPager_ = menuBar()->addMenu(QStringLiteral("Pager"));
    mnuPager_->setObjectName(QStringLiteral("mnuPager"));
    add_command(mnuPager_, "mnuRead", "Read", QKeySequence(Qt::Key_F3), [this] { model_.pager_command(PendingOp::Read); });
    add_command(mnuPager_, "mnuWrite", "Write", QKeySequence(Qt::Key_F4),
                [this] { model_.pager_command(PendingOp::Write); });
    add_command(mnuPager_, "mnuVerify", "Verify", QKeySequence(Qt::Key_F9),
                [this] { model_.pager_command(PendingOp::Verify); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    add_command(help, "mnuAbout", "About", QKeySequence(), [this] {
        model_.focus_background();
        AboutBox(model_.link_kind(), this).exec();
    });
    add_test_menu(menuBar(), model_, *messages_, records_folder_, sound_, this);
}

QAction* Form1::add_command(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys,
                            std::function<void()> command) {
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [command = std::move(command)] { command(); });
    return action;
}

// The tab buttons take no focus; these keys switch pages as in other
// desktop programs, going round: forward and back reach the other of the two
// pages alike.
void Form1::build_page_keys() {
    const QKeySequence keys[] = {
        QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
        QKeySequence(Qt::CTRL | Qt::Key_PageUp)};
    for (const QKeySequence& key : keys)
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] {
            model_.choose_page(model_.page() == Page::CodeAndFeatures ? Page::AlertAndStatus : Page::CodeAndFeatures);
        });
}

void Form1::show_model() {
    for (const Control& control : model_.controls()) control_changed(control);
    for (WindowPart part : {WindowPart::Caption, WindowPart::Page, WindowPart::Mode, WindowPart::SpacingListStack,
                            WindowPart::PagerMenu})
        part_changed(part);
}

// ---------------------------------------------------------------- showing the model

void Form1::control_changed(const Control& control) {
    QWidget* w = widget(control.name);
    if (!w) return;
    w->setEnabled(control.enabled);
    if (w->isHidden() == control.visible) w->setVisible(control.visible);
    switch (control.kind) {
        case ControlKind::CheckBox: {
            auto* box = static_cast<QCheckBox*>(w);
            const QSignalBlocker quiet(box);
            box->setChecked(control.value != 0);
            break;
        }
        case ControlKind::List: {
            auto* list = static_cast<QComboBox*>(w);
            const QSignalBlocker quiet(list);
            list->setCurrentIndex(control.value);
            break;
        }
        case ControlKind::TextBox: {
            auto* box = static_cast<EntryBox*>(w);
            const QString text = qt_text(control.text);
            if (box->text() == text) break;
            box->show_text(text);
            // A box refilled under the technician's hands (after a refusal)
            // offers the refill selected, so that typing replaces it.
            if (box->hasFocus()) box->select_whole();
            break;
        }
        case ControlKind::Label:
            static_cast<QLabel*>(w)->setText(qt_text(control.text));
            if (control.name == "lblMsg") show_status_color();
            break;
    }
}

void Form1::show_status_color() {
    QWidget* status = widget("lblMsg");
    const Rgb rgb = model_.status_color();
    paint(status, QPalette::WindowText,
          rgb == kRgbHighlight ? status->palette().color(QPalette::Highlight) : QColor(QRgb(rgb)));
}

void Form1::part_changed(WindowPart part) {
    switch (part) {
        case WindowPart::Caption: setWindowTitle(qt_text(model_.caption())); break;
        case WindowPart::Page: {
            const bool code = model_.page() == Page::CodeAndFeatures;
            widget("EMoptCode")->setVisible(!code);
            widget("EMoptStatus")->setVisible(code);
            // The page behind is hidden, not only covered: it takes no focus and no keys.
            widget(code ? "picSet1" : "picSet2")->show();
            widget(code ? "picSet2" : "picSet1")->hide();
            break;
        }
        case WindowPart::Mode: {
            auto* button = static_cast<ModeButton*>(widget(model_.write_mode() ? "WriteOpt" : "ModifyOpt"));
            const QSignalBlocker quiet(button);
            button->setChecked(true);
            break;
        }
        case WindowPart::SpacingListStack:
            widget(model_.front_spacing_list() == SpacingList::Combo1 ? "Combo1" : "cboChannel")->raise();
            break;
        case WindowPart::PagerMenu:
            // The entries go with the menu, so their shortcut keys do too.
            mnuPager_->menuAction()->setEnabled(model_.pager_menu_enabled());
            for (QAction* action : mnuPager_->actions()) action->setEnabled(model_.pager_menu_enabled());
            break;
    }
}

void Form1::move_focus(std::string_view name) {
    QWidget* target = widget(name);
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    // Code gives a box the focus only back after a refusal: see above.
    if (auto* box = qobject_cast<EntryBox*>(target)) box->select_whole();
}

void Form1::let_events_run() { QCoreApplication::processEvents(); }

// ---------------------------------------------------------------- layout

void Form1::record_layout() {
    ref_width_ = client_->width() * double{kTwipsPerPixel};
    ref_height_ = client_->height() * double{kTwipsPerPixel};
    layout_.clear();
    for (const WidgetDesign& design : form1_design()) {
        QWidget* w = widget(design.name);
        layout_.push_back({w, keeps_height(w), double(design.left), double(design.top), double(design.width),
                           double(design.height), design.points});
    }
    rescale();
}

// Every control is placed from its design values, never from where it is
// now, so no sequence of resizes can accumulate rounding error.
void Form1::rescale() {
    if (layout_.empty() || ref_width_ <= 0 || ref_height_ <= 0) return;
    const double e = client_->width() * double{kTwipsPerPixel} / ref_width_;
    const double f = client_->height() * double{kTwipsPerPixel} / ref_height_;
    const double font_factor = std::min(e, f);
    client_->setUpdatesEnabled(false);
    for (const LayoutRecord& r : layout_) {
        QFont font = r.widget->font();
        font.setPointSizeF(std::max(1.0, r.points * font_factor));
        r.widget->setFont(font);
        const int height = r.keeps_height ? DropDownList::height_for(font) : twips_to_pixels(r.height * f);
        r.widget->setGeometry(twips_to_pixels(r.left * e), twips_to_pixels(r.top * f), twips_to_pixels(r.width * e),
                              height);
    }
    client_->setUpdatesEnabled(true);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) rescale();
    // A wheel turned while the pointer passes over a list on its way must not
    // change a setting: the list the technician has not entered lets it pass.
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- ending

// Closing the main window ends the program at once: nothing is asked and
// nothing is saved.
void Form1::closeEvent(QCloseEvent* event) {
    event->accept();
    timer1_.stop();
    QCoreApplication::quit();
}

}  // namespace pagerprog
