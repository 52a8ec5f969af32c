#include "model/form1_model.h"

#include "model/control_names.h"

namespace pagerprog {

namespace {

// Write Mode greys every control whose name begins with one of these.
bool locked_in_write_mode(std::string_view name) {
    for (std::string_view prefix : {"opt", "txt", "cbo", "chk"})
        if (name.starts_with(prefix)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- page and mode

void Form1Model::choose_page(Page page) {
    move_focus(kBackground);
    // A refused entry took the focus back into its box: the page stays in
    // front, or the box being put right would take keys out of sight.
    if (has_control(focused_)) return;
    page_ = page;
    host().part_changed(WindowPart::Page);
}

void Form1Model::choose_mode(Mode mode) {
    mode_ = mode;
    for (Control& c : controls_) {
        if (!locked_in_write_mode(c.name)) continue;
        c.enabled = mode == Mode::Modify;
        notify(c);
    }
    host().part_changed(WindowPart::Mode);
}

// ---------------------------------------------------------------- what other windows use

void Form1Model::set_status(std::string_view text, Rgb color) {
    status_color_ = color;
    Control& status = mutable_control("lblMsg");
    status.text = text;
    notify(status);
}

void Form1Model::set_pager_menu_enabled(bool enabled) {
    pager_menu_enabled_ = enabled;
    host().part_changed(WindowPart::PagerMenu);
}

bool Form1Model::auto_increase(int k) const { return k == 0 ? auto_inc_1_ : auto_inc_2_; }

void Form1Model::set_auto_increase(int k, bool on) { set_value(k == 0 ? "optAuto1" : "optAuto2", on ? 1 : 0); }

std::string Form1Model::capcode_box_text(int k) const { return text(indexed("txtAddr", k)); }

void Form1Model::set_capcode_box_text(int k, const std::string& text) { set_text(indexed("txtAddr", k), text); }

}  // namespace pagerprog
