#include "cli/table_session.h"

#include "cli/table_file_fit.h"
#include "model/start_up_image.h"

namespace pagerprog::cli {

TableSession::TableSession(MessageSink& messages) : model_(kBuildLinkKind, messages) {
    // Started as the window starts where no default.tbl lies beside it.
    model_.start_up(kFolderWithoutFiles);
}

OpenedTable TableSession::open(const std::string& path) {
    OpenedTable opened{{}, model_.pager_image()};
    opened.result = read_table_file(path, opened.as_stored);
    if (!opened.result.ok) return opened;
    // What was read is what is checked: a file changed since the command
    // first looked at it is refused here, not programmed with the
    // start-up bytes it no longer covers.
    if (const auto unfit = unfit_table_size(opened.result.file_size, any_size_)) {
        opened.result = {false, 0, *unfit};
        return opened;
    }
    // The window takes only existing plain files; it has refused this one.
    if (!model_.open_table(path)) opened.result = {false, 0, "not a plain file"};
    return opened;
}

}  // namespace pagerprog::cli
