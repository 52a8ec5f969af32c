#pragma once
// The programming window as the links and the flow see it, made when first
// needed: most start-ups never reach a Pager command, and its controls and
// style sheets made every one of them slower and larger.

#include <memory>
#include <optional>
#include <string>

#include "ui/form2.h"

namespace pagerprog {

class ProgrammingWindow final : public ProgrammingWindowView, public ProgressView {
public:
    // `parent`: the main window, over which the programming window opens.
    explicit ProgrammingWindow(QWidget* parent) : parent_(parent) {}

    // The window itself, made at the first call.
    Form2& form2();
    void set_flow(ProgrammingFlow* flow);
    // What Form2::scanned_serial() says; nothing while the window was never made.
    std::optional<std::string> scanned_serial() const;

    // ProgrammingWindowView
    void set_auto_label_visible(int k, bool visible) override { form2().set_auto_label_visible(k, visible); }
    void set_auto_label_text(int k, const std::string& text) override { form2().set_auto_label_text(k, text); }
    void set_buttons_visible(bool visible) override { form2().set_buttons_visible(visible); }
    void set_buttons_enabled(bool enabled) override { form2().set_buttons_enabled(enabled); }
    void close_window() override { form2().close_window(); }

    // ProgressView
    void set_bar_visible(bool visible) override { form2().set_bar_visible(visible); }
    void set_bar_maximum(int maximum) override { form2().set_bar_maximum(maximum); }
    void set_bar_value(int value) override { form2().set_bar_value(value); }
    void set_bar_color(Rgb color) override { form2().set_bar_color(color); }
    void set_caption(std::string_view text) override { form2().set_caption(text); }

private:
    QWidget* parent_;
    ProgrammingFlow* flow_ = nullptr;
    std::unique_ptr<Form2> form2_;
};

}  // namespace pagerprog
