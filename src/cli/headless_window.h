#pragma once
// The main window's model run without a screen, driven the way a technician
// drives the window: started as the window starts when no default.tbl lies
// beside it (default image, band 4 chosen), boxes clicked into, typed into key
// by key and left, check boxes and lists set, table files opened with
// File ▸ Open and saved as the window saves them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/file_dialogs.h"
#include "ui/form1_model.h"
#include "ui/table_file.h"

namespace pagerprog::cli {

struct OpenedTable {
    TableFileResult result;
    // What the window's image holds right after reading the file, before its
    // refresh rewrites anything: the file's bytes over the start-up image.
    PagerImage as_stored;
};

class HeadlessWindow final : private FileDialogs {
public:
    explicit HeadlessWindow(MessageSink& messages);
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    Form1Model& model() { return model_; }
    const Form1Model& model() const { return model_; }

    // File ▸ Open of `path`. The window itself opens silently whatever goes
    // wrong; the result says why a file could not be taken.
    // Any file is opened, as the window opens any; a command that takes only
    // table files (76 to 78 bytes, or any size with --force) says so first.
    OpenedTable open(const std::string& path);
    void take_any_size(bool any) { any_size_ = any; }
    // Clicks into the box, types `text` key by key over what it shows and
    // leaves it for the window's background. Stops at the first refusal;
    // false then.
    bool type_into(std::string_view box, std::string_view text);
    // Clicks a check box to `value` or picks list position `value`; false
    // when what that set off was refused.
    bool choose(std::string_view control, int value);
    // The 78 bytes the window's Save writes, written the same way.
    TableFileResult save(const std::string& path) const;

private:
    // Counts the warnings the model shows, which are its refusals.
    class RefusalCounter final : public MessageSink {
    public:
        explicit RefusalCounter(MessageSink& shown) : shown_(shown) {}
        void message(std::string_view text, Icon icon) override;
        bool ask_yes_no(std::string_view text) override { return shown_.ask_yes_no(text); }
        std::size_t refusals() const { return refusals_; }

    private:
        MessageSink& shown_;
        std::size_t refusals_ = 0;
    };

    // The open dialog answers with the file named on the command line, once.
    std::optional<std::string> choose_file_to_open(const std::string& folder) override;
    std::optional<std::string> choose_file_to_save(const std::string& folder) override;

    RefusalCounter messages_;
    Form1Model model_;
    bool any_size_ = true;
    std::optional<std::string> answer_;
};

}  // namespace pagerprog::cli
