#include "model/form1_model.h"

#include <filesystem>
#include <functional>
#include <system_error>

namespace pagerprog {

namespace {

bool file_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

}  // namespace

// ---------------------------------------------------------------- menu commands

// An entry still being typed is finished first; a refused frequency then
// cancels the command (and is forgotten, so the next command runs).
bool Form1Model::pending_entry_refused() {
    move_focus(kBackground);
    host().let_events_run();
    if (!freq_entry_error_) return false;
    freq_entry_error_ = false;
    return true;
}

void Form1Model::pager_command(PendingOp op) {
    pending_op_ = op;
    if (pending_entry_refused()) return;
    if (hooks_.run_programming_window) hooks_.run_programming_window(op);
}

// The open dialog's rule: only an existing plain file is taken.
bool Form1Model::take_file_to_open(const std::string& chosen) {
    if (!file_exists(chosen)) {
        warn(kFileNotExist);
        return false;
    }
    table_path_ = chosen;
    return true;
}

bool Form1Model::choose_file_to_open() {
    if (!dialogs_) return false;
    for (;;) {
        const auto chosen = dialogs_->choose_file_to_open(app_path_);
        if (!chosen) return false;
        if (take_file_to_open(*chosen)) return true;
    }
}

bool Form1Model::choose_file_to_save() {
    if (!dialogs_) return false;
    for (;;) {
        const auto chosen = dialogs_->choose_file_to_save(app_path_);
        if (!chosen) return false;
        if (!file_exists(*chosen) || messages_.ask_yes_no(kOverwriteQuestion)) {
            table_path_ = *chosen;
            return true;
        }
    }
}

void Form1Model::open_command() {
    open_with([this] { return choose_file_to_open(); });
}

bool Form1Model::open_table(const std::string& path) {
    return open_with([&] { return take_file_to_open(path); });
}

bool Form1Model::open_with(const std::function<bool()>& choose_file) {
    if (freq_entry_error_) {
        freq_entry_error_ = false;
        return false;
    }
    if (!quiet_file_op_) {
        move_focus(kBackground);
        host().let_events_run();
        if (!choose_file()) return false;
    }
    if (!read_table_file(table_path_, image_).ok) return false;
    // The refresh shows the spacing list of the band it finds again; hidden
    // before a read that failed, the list would stay away in band 4.
    if (!quiet_file_op_) set_visible("cboChannel", false);
    recognise_band_and_refresh();
    show_table_path_in_caption();
    return true;
}

// Start-up opens the default.tbl beside the program, without a dialog.
void Form1Model::open_default_table() {
    table_path_ = (std::filesystem::path(app_path_) / "default.tbl").string();
    if (!file_exists(table_path_)) return;
    quiet_file_op_ = true;
    open_command();
    quiet_file_op_ = false;
}

TableFileResult Form1Model::write_table(const std::string& path) const {
    return write_table_file(path, image_, band(), pll_mutl_);
}

void Form1Model::save_as_command() {
    if (pending_entry_refused()) return;
    if (!quiet_file_op_ && !choose_file_to_save()) return;
    const TableFileResult saved = write_table(table_path_);
    if (!saved.ok) {
        // Settings that were not written must never look saved.
        warn(save_failure_text(table_path_, saved.error));
        return;
    }
    show_table_path_in_caption();
}

void Form1Model::save_command() {
    quiet_file_op_ = true;
    save_as_command();
    quiet_file_op_ = false;
}

void Form1Model::show_table_path_in_caption() {
    const std::size_t bracket = caption_.find('[');
    if (bracket == std::string::npos)
        caption_ += " - [" + table_path_ + "]";
    else
        caption_ = caption_.substr(0, bracket + 1) + table_path_ + "]";
    host().part_changed(WindowPart::Caption);
}

}  // namespace pagerprog
