#pragma once
// The desktop's open and save dialogs for table files.

#include <QWidget>

#include "model/file_dialogs.h"

namespace pagerprog {

class SystemFileDialogs final : public FileDialogs {
public:
    explicit SystemFileDialogs(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> choose_file_to_open(const std::string& folder) override;
    std::optional<std::string> choose_file_to_save(const std::string& folder) override;

private:
    QWidget* parent_;
};

}  // namespace pagerprog
