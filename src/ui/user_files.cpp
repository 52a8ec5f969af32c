#include "ui/user_files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#ifndef PAGERPROG_INSTALL_PREFIX
#error "PAGERPROG_INSTALL_PREFIX must name the install prefix of the build"
#endif

namespace pagerprog {

namespace {

// Asked with the effective rights, as a file would then be made there.
bool may_make_files_in(const QString& folder) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool is_inside(const QString& folder, const QString& root) {
    const QString top = QDir::cleanPath(root);
    return folder == top || folder.startsWith(top.endsWith('/') ? top : top + '/');
}

}  // namespace

QString built_for_install_prefix() { return QStringLiteral(PAGERPROG_INSTALL_PREFIX); }

bool is_installed_copy(const QString& program_folder, const QString& install_prefix) {
    // Through symbolic links, as the program was found (/bin is /usr/bin).
    const QString canonical = QDir(program_folder).canonicalPath();
    const QString folder = QDir::cleanPath(canonical.isEmpty() ? program_folder : canonical);
    if (!install_prefix.isEmpty() && is_inside(folder, install_prefix)) return true;
    for (const char* system : {"/usr", "/opt"})
        if (is_inside(folder, QString::fromLatin1(system))) return true;
    return false;
}

QString user_files_folder(const QString& program_folder, const QString& install_prefix) {
    if (!is_installed_copy(program_folder, install_prefix) && may_make_files_in(program_folder)) return program_folder;
    // One folder for the window and the command line, whatever the program's
    // name: ~/.local/share/pagerprog.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/pagerprog";
    // A folder that cannot be made shows itself at the first save, whose
    // warning names the file and the reason.
    QDir().mkpath(data);
    return data;
}

}  // namespace pagerprog
