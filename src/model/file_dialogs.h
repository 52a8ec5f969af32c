#pragma once
// The open and save dialogs of the File menu, behind an interface so that the
// table-file commands can be driven without a desktop.

#include <optional>
#include <string>

namespace pagerprog {

// Both dialogs start in `folder` and offer the one filter "Table files (*.tbl)".
// They return the chosen path, or nothing when the technician cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<std::string> choose_file_to_open(const std::string& folder) = 0;
    // Must not ask about overwriting by itself: the command asks in its own words.
    virtual std::optional<std::string> choose_file_to_save(const std::string& folder) = 0;
};

}  // namespace pagerprog
