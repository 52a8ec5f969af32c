#pragma once
// The programming window "Pager Program": shown modally for each Pager
// command, it runs the chosen operation as soon as it becomes active.

#include <QDialog>
#include <QProgressBar>

#include "link/host.h"
#include "operations/programming_flow.h"

#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pagerprog {

// A progress bar that takes values above its maximum and then shows full,
// as the transfers expect of it.
class OverfullProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    void set_value_clamped(int value) { setValue(value > maximum() ? maximum() : value); }
    int requested_value() const { return requested_; }
    void remember_request(int value) { requested_ = value; }
private:
    int requested_ = 0;
};

class Form2 : public QDialog, public ProgrammingWindowView, public ProgressView {
    Q_OBJECT
public:
    explicit Form2(QWidget* parent = nullptr);

    void set_flow(ProgrammingFlow* flow) { flow_ = flow; }
    // Shows the window modally and runs `op` once it is active.
    int run(PendingOp op);

    // ProgrammingWindowView
    void set_auto_label_visible(int k, bool visible) override;
    void set_auto_label_text(int k, const std::string& text) override;
    void set_buttons_visible(bool visible) override;
    void set_buttons_enabled(bool enabled) override;
    void close_window() override;

    // ProgressView
    void set_bar_visible(bool visible) override;
    void set_bar_maximum(int maximum) override;
    void set_bar_value(int value) override;
    void set_bar_color(Rgb color) override;
    void set_caption(std::string_view text) override;

    Rgb bar_color() const { return bar_color_; }

    // With "Scan Serial Before Each Write" ticked, the serial number the
    // technician scanned for the next pager of a batch (empty: none yet);
    // nothing when the box is clear.
    std::optional<std::string> scanned_serial() const;

    QLabel* lblAuto1;
    QLabel* lblAuto2;
    QLabel* Label1;
    OverfullProgressBar* PB1;
    QPushButton* cmdWrite;
    QPushButton* cmdExit;
    // Beside the window's own controls: a batch may read each pager's serial
    // number from a barcode scanner, which types it and presses Enter.
    QCheckBox* chkScanSerial;
    QLineEdit* txtSerial;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void restore_design_state();
    void run_pending();
    void write_clicked();
    void show_serial_entry();
    bool operation_running() const { return flow_ && flow_->busy(); }

    ProgrammingFlow* flow_ = nullptr;
    PendingOp pending_op_ = PendingOp::Read;
    Rgb bar_color_ = kRgbPurple;
};

}  // namespace pagerprog
