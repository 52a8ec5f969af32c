#include "ui/form2.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace pagerprog {

namespace {
// The window was laid out in twips; 15 twips make a pixel on a 96-dpi screen.
int px(int twips) { return (twips + 7) / 15; }
QRect twip_rect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

QLabel* make_label(QWidget* parent, const char* name, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

QString color_name(Rgb color, const QWidget* widget) {
    if (color == kRgbHighlight) return widget->palette().color(QPalette::Highlight).name();
    return QColor::fromRgb(color).name();
}
}  // namespace

Form2::Form2(QWidget* parent) : QDialog(parent) {
    setObjectName("Form2");
    setWindowTitle("Pager Program");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(5205) - 8, px(3975) - 30);  // client area inside the design's outer size
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(grey);

    const QString auto_style =
        "QLabel { font: bold 12pt 'Courier New'; color: #00FFFF; background: #008080; border: 1px solid black; }";
    lblAuto1 = make_label(this, "lblAuto1", twip_rect(588, 252, 4080, 312));
    lblAuto2 = make_label(this, "lblAuto2", twip_rect(588, 696, 4080, 312));
    lblAuto1->setStyleSheet(auto_style);
    lblAuto2->setStyleSheet(auto_style);
    Label1 = make_label(this, "Label1", twip_rect(588, 1128, 4068, 408));
    Label1->setStyleSheet("QLabel { font: bold 18pt 'Courier New'; color: white; }");

    PB1 = new OverfullProgressBar(this);
    PB1->setObjectName("PB1");
    PB1->setGeometry(twip_rect(588, 1692, 4080, 312));
    PB1->setTextVisible(false);
    PB1->setMinimum(0);

    cmdWrite = new QPushButton("Write", this);
    cmdWrite->setObjectName("cmdWrite");
    cmdWrite->setGeometry(twip_rect(1164, 2976, 1116, 432));
    cmdExit = new QPushButton("Exit", this);
    cmdExit->setObjectName("cmdExit");
    cmdExit->setGeometry(twip_rect(3000, 2976, 1116, 432));
    for (QPushButton* b : {cmdWrite, cmdExit}) b->setFont(QFont(font().family(), 9));

    chkScanSerial = new QCheckBox("Scan Serial Before Each Write", this);
    chkScanSerial->setObjectName("chkScanSerial");
    chkScanSerial->setGeometry(twip_rect(588, 2076, 4080, 288));
    chkScanSerial->setStyleSheet("QCheckBox { color: white; }");
    // Out of the Tab order, so the focus leaving the disabled Write button
    // during a write never lands here and Enter keeps writing the batch.
    chkScanSerial->setFocusPolicy(Qt::ClickFocus);
    txtSerial = new QLineEdit(this);
    txtSerial->setObjectName("txtSerial");
    txtSerial->setGeometry(twip_rect(588, 2412, 4080, 312));
    txtSerial->setPlaceholderText("Serial");
    connect(chkScanSerial, &QCheckBox::toggled, this, [this] { show_serial_entry(); });
    // Enter does what the focused button says (Exit exits); with the focus
    // anywhere else it writes the next pager of a batch.
    cmdWrite->setDefault(true);
    connect(cmdWrite, &QPushButton::clicked, this, [this] { write_clicked(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { close_window(); });
    restore_design_state();
}

void Form2::restore_design_state() {
    lblAuto1->setText(" 1st capcode : ");
    lblAuto2->setText(" 2nd capcode : ");
    lblAuto1->hide();
    lblAuto2->hide();
    Label1->clear();
    PB1->hide();
    PB1->setMaximum(76);
    PB1->setValue(0);
    PB1->remember_request(0);
    set_bar_color(kRgbPurple);
    cmdWrite->hide();
    cmdExit->hide();
    chkScanSerial->hide();
    txtSerial->hide();
    txtSerial->clear();
    cmdWrite->setEnabled(true);
    cmdExit->setEnabled(true);
}

int Form2::run(PendingOp op) {
    pending_op_ = op;
    restore_design_state();
    // The operation starts once the window is up and active.
    QTimer::singleShot(0, this, [this] { run_pending(); });
    return exec();
}

void Form2::run_pending() {
    if (!isVisible()) return;
    activateWindow();
    if (flow_) flow_->on_activated(pending_op_);
}

// The buttons are disabled while a pager is written, which moves the focus
// off Write, at times onto Exit: put back, Enter writes the next pager.
// A serial number belongs to one pager: each write, done or refused, wants
// the next one scanned, and the scanner types wherever the focus is.
void Form2::write_clicked() {
    if (flow_) flow_->on_write_clicked();
    if (!chkScanSerial->isChecked()) {
        cmdWrite->setFocus();
        return;
    }
    txtSerial->clear();
    txtSerial->setFocus();
}

void Form2::show_serial_entry() {
    const bool scanning = !chkScanSerial->isHidden() && chkScanSerial->isChecked();
    txtSerial->setVisible(scanning);
    if (scanning) txtSerial->setFocus();
}

std::optional<std::string> Form2::scanned_serial() const {
    if (!chkScanSerial->isChecked()) return std::nullopt;
    return txtSerial->text().trimmed().toStdString();
}

void Form2::set_auto_label_visible(int k, bool visible) { (k == 0 ? lblAuto1 : lblAuto2)->setVisible(visible); }

void Form2::set_auto_label_text(int k, const std::string& text) {
    (k == 0 ? lblAuto1 : lblAuto2)->setText(QString::fromStdString(text));
}

void Form2::set_buttons_visible(bool visible) {
    cmdWrite->setVisible(visible);
    cmdExit->setVisible(visible);
    chkScanSerial->setVisible(visible);
    // The window is shown again for every batch and would keep the focus
    // where the last one left it, often on Exit (clicked to end it): a batch
    // starts with Enter writing, whatever the keyboard or scanner typed last.
    if (visible) cmdWrite->setFocus();
    show_serial_entry();
}

void Form2::set_buttons_enabled(bool enabled) {
    cmdWrite->setEnabled(enabled);
    cmdExit->setEnabled(enabled);
}

void Form2::close_window() {
    done(QDialog::Accepted);
}

void Form2::set_bar_visible(bool visible) { PB1->setVisible(visible); }
void Form2::set_bar_maximum(int maximum) {
    PB1->setMaximum(maximum);
    PB1->set_value_clamped(PB1->requested_value());
}
void Form2::set_bar_value(int value) {
    PB1->remember_request(value);
    PB1->set_value_clamped(value);
}

void Form2::set_bar_color(Rgb color) {
    bar_color_ = color;
    PB1->setStyleSheet(QString("QProgressBar::chunk { background-color: %1; }").arg(color_name(color, this)));
}

void Form2::set_caption(std::string_view text) {
    Label1->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// The close box stays, but a transfer in progress runs to its end: closing
// then would leave the board half-way through an exchange.
void Form2::closeEvent(QCloseEvent* event) {
    if (operation_running()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Form2::reject() {
    if (operation_running()) return;
    QDialog::reject();
}

}  // namespace pagerprog
