#pragma once
// One table file in the main window's model, as a command works on it: the
// model started as the window starts when no default.tbl lies beside it
// (default image, band 4 chosen), the file opened as File ▸ Open opens it,
// and saved as Save writes it. Edits go to the model's own functions.

#include <string>

#include "model/form1_model.h"
#include "tables/table_file.h"

namespace pagerprog::cli {

struct OpenedTable {
    TableFileResult result;
    // What the window's image holds right after reading the file, before its
    // refresh rewrites anything: the file's bytes over the start-up image.
    PagerImage as_stored;
};

class TableSession {
public:
    explicit TableSession(MessageSink& messages);
    TableSession(const TableSession&) = delete;
    TableSession& operator=(const TableSession&) = delete;

    Form1Model& model() { return model_; }
    const Form1Model& model() const { return model_; }

    // File ▸ Open of `path`. The window itself opens silently whatever goes
    // wrong; the result says why a file could not be taken.
    // Any file is opened, as the window opens any; a command that takes only
    // table files (76 to 78 bytes, or any size with --force) says so first.
    OpenedTable open(const std::string& path);
    void take_any_size(bool any) { any_size_ = any; }
    // The 78 bytes the window's Save writes, written the same way.
    TableFileResult save(const std::string& path) const { return model_.write_table(path); }

private:
    Form1Model model_;
    bool any_size_ = true;
};

}  // namespace pagerprog::cli
