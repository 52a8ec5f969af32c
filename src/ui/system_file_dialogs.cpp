#include "ui/system_file_dialogs.h"

#include <QFileDialog>

namespace pagerprog {

namespace {
const QString kTableFilter = QStringLiteral("Table files (*.tbl)");

std::optional<std::string> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}
}  // namespace

std::optional<std::string> SystemFileDialogs::choose_file_to_open(const std::string& folder) {
    return chosen(QFileDialog::getOpenFileName(parent_, QString(), QString::fromStdString(folder), kTableFilter));
}

std::optional<std::string> SystemFileDialogs::choose_file_to_save(const std::string& folder) {
    QFileDialog dialog(parent_, QString(), QString::fromStdString(folder), kTableFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("tbl"));
    // The Save As command asks about an existing file in its own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().front());
}

}  // namespace pagerprog
