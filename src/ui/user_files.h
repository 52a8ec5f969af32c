#pragma once
// Where the technician's table files live: `default.tbl` and the first folder
// of the File dialogs. A copy run from its own unpacked folder (a build tree,
// a portable copy) keeps them beside the program where that folder may be
// written, so the copy carries its settings with it. An installed copy keeps
// them in the per-user data folder (~/.local/share/pagerprog, shared with the
// command line), made when it is first needed - always, even as root, whose
// rights would otherwise put default.tbl into /usr/bin.

#include <QString>

namespace pagerprog {

// The install prefix this program was built for (CMAKE_INSTALL_PREFIX).
QString built_for_install_prefix();

// Whether a program in `program_folder` is an installed copy: under
// `install_prefix` or under a system folder (/usr, /usr/local, /opt).
bool is_installed_copy(const QString& program_folder, const QString& install_prefix);

QString user_files_folder(const QString& program_folder, const QString& install_prefix = built_for_install_prefix());

}  // namespace pagerprog
