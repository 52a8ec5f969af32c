#include "cli/headless_window.h"

#include <utility>

#include "cli/table_file_fit.h"
#include "ui/native_file_name.h"
#include "ui/start_up_image.h"

namespace pagerprog::cli {

void HeadlessWindow::RefusalCounter::message(std::string_view text, Icon icon) {
    if (icon == Icon::Warning) ++refusals_;
    shown_.message(text, icon);
}

HeadlessWindow::HeadlessWindow(MessageSink& messages)
    : messages_(messages), model_(kBuildLinkKind, messages_) {
    model_.set_file_dialogs(this);
    // Started as the window starts where no default.tbl lies beside it.
    model_.start_up(kFolderWithoutFiles);
}

std::optional<std::string> HeadlessWindow::choose_file_to_open(const std::string&) { return std::exchange(answer_, {}); }
std::optional<std::string> HeadlessWindow::choose_file_to_save(const std::string&) { return std::exchange(answer_, {}); }

OpenedTable HeadlessWindow::open(const std::string& path) {
    OpenedTable opened{{}, model_.pager_image()};
    opened.result = read_table_file(text_of_native_name(path), opened.as_stored);
    if (!opened.result.ok) return opened;
    // What was read is what is checked: a file changed since the command
    // first looked at it is refused here, not programmed with the
    // start-up bytes it no longer covers.
    if (const auto unfit = unfit_table_size(opened.result.file_size, any_size_)) {
        opened.result = {false, 0, QString::fromStdString(*unfit)};
        return opened;
    }
    answer_ = path;
    model_.open_command();
    answer_.reset();
    // The window takes only existing plain files; it has refused this one.
    if (model_.table_path() != path) opened.result = {false, 0, QStringLiteral("not a plain file")};
    return opened;
}

bool HeadlessWindow::type_into(std::string_view box, std::string_view text) {
    const std::size_t before = messages_.refusals();
    const auto refused = [&] { return messages_.refusals() != before; };
    model_.focus_in(box);
    // Whatever the box still shows is selected and typed over; with nothing
    // to type the selection is deleted.
    std::string typed;
    model_.edit_text(box, typed);
    if (text.empty()) model_.key_up(box);
    for (const char key : text) {
        if (refused() || model_.focused() != box) break;
        if (const char shown = model_.key_press(box, key)) {
            typed += shown;
            model_.edit_text(box, typed);
        }
        model_.key_up(box);
    }
    if (refused()) return false;
    if (model_.focused() == box) model_.focus_out(box);
    return !refused();
}

bool HeadlessWindow::choose(std::string_view control, int value) {
    const std::size_t before = messages_.refusals();
    model_.choose(control, value);
    return messages_.refusals() == before;
}

TableFileResult HeadlessWindow::save(const std::string& path) const {
    return write_table_file(text_of_native_name(path), model_.pager_image(), model_.band(), model_.pll_mutl());
}

}  // namespace pagerprog::cli
