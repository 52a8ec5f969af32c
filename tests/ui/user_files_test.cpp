// Where default.tbl and the File dialogs' first folder are: beside the program
// where the user may write there (a build tree, a portable copy), otherwise
// the per-user data folder, made when it is first needed. An installed copy
// (under its install prefix, /usr, /usr/local or /opt) uses the data folder
// always, even as root. The window then saves there and opens it again.

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "form1_fixture.h"
#include "permissions_enforced.h"
#include "ui/user_files.h"

namespace pagerprog::test {
namespace {

// The per-user data folder of this run, under a folder of the test's own.
class DataHome {
public:
    DataHome() : saved_(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path())); }
    ~DataHome() {
        if (saved_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved_);
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;
    QString path() const { return home_.path(); }

private:
    QTemporaryDir home_;
    QByteArray saved_;
};

// No install prefix of the build's own gets in the way of these cases.
const QString kElsewhere = QStringLiteral("/nonexistent/prefix");

TEST(UserFiles, BesideTheProgramWhereThatFolderMayBeWritten) {
    DataHome home;
    QTemporaryDir program;
    EXPECT_EQ(user_files_folder(program.path(), kElsewhere), program.path());
    EXPECT_TRUE(QDir(home.path()).isEmpty()) << "no data folder is made";
}

TEST(UserFiles, InThePerUserDataFolderWhenTheProgramsFolderIsReadOnly) {
    DataHome home;
    QTemporaryDir program;
    ASSERT_EQ(::chmod(QFile::encodeName(program.path()).constData(), 0555), 0);
    QString folder;
    {
        PermissionsEnforced as_a_user;
        folder = user_files_folder(program.path(), kElsewhere);
    }
    ::chmod(QFile::encodeName(program.path()).constData(), 0755);
    EXPECT_EQ(folder, home.path() + "/pagerprog");
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "made when first needed";
}

struct CopyCase {
    const char* program_folder;
    const char* install_prefix;
    bool installed;
};

TEST(UserFiles, AnInstalledCopyIsOneUnderItsPrefixOrASystemFolder) {
    const CopyCase cases[] = {
        {"/usr/bin", "/usr/local", true},
        {"/usr/local/bin", "/usr/local", true},
        {"/opt/pagerprog/bin", "/usr/local", true},
        {"/opt", "/usr/local", true},
        {"/srv/tools/bin", "/srv/tools", true},
        {"/srv/tools/bin/../bin", "/srv/tools/", true},
        {"/home/tech/pagerprog/build/release-usb/src", "/usr/local", false},
        {"/home/tech/pagerprog", "/home/tech/pagerprog-2", false},
        {"/usrlocal/bin", "/usr/local", false},
        {"/optical/bin", "", false},
    };
    for (const CopyCase& c : cases)
        EXPECT_EQ(is_installed_copy(c.program_folder, c.install_prefix), c.installed)
            << c.program_folder << " with the prefix " << c.install_prefix;
}

TEST(UserFiles, AnInstalledCopyFoundThroughASymbolicLinkIsInstalled) {
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkdir("bin"));
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath("bin");
    ASSERT_TRUE(QFile::link(prefix.filePath("bin"), link));
    EXPECT_TRUE(is_installed_copy(link, prefix.path()));
}

// As root, or as anyone whose rights reach the program's folder: an installed
// copy never keeps default.tbl beside itself, and nothing is made there.
TEST(UserFiles, AnInstalledCopyUsesTheDataFolderEvenWhereItMayWrite) {
    DataHome home;
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkdir("bin"));
    const QString bin = prefix.filePath("bin");
    ASSERT_EQ(::access(QFile::encodeName(bin).constData(), W_OK), 0) << "the case is a folder the program may write";
    EXPECT_EQ(user_files_folder(bin, prefix.path()), home.path() + "/pagerprog");
    EXPECT_TRUE(QDir(bin).isEmpty());
    if (::geteuid() == 0) {
        EXPECT_EQ(user_files_folder("/usr/bin", kElsewhere), home.path() + "/pagerprog") << "as root";
    }
}

// Without a prefix given, the one the build was configured with (the window
// asks so).
TEST(UserFiles, TheBuildsOwnPrefixMakesAnInstalledCopy) {
    DataHome home;
    const QString prefix = built_for_install_prefix();
    ASSERT_TRUE(prefix.startsWith('/')) << prefix.toStdString();
    EXPECT_EQ(user_files_folder(prefix + "/bin"), home.path() + "/pagerprog");
}

// The installed program as an ordinary user: File > "Save " writes
// default.tbl into the data folder, and the next start opens it from there.
class InstalledProgram : public Form1Test {};

TEST_F(InstalledProgram, SavesDefaultTblInTheDataFolderAndOpensItAtTheNextStart) {
    DataHome home;
    QTemporaryDir bin;
    ASSERT_EQ(::chmod(QFile::encodeName(bin.path()).constData(), 0555), 0);
    std::string folder;
    {
        PermissionsEnforced as_a_user;
        folder = user_files_folder(bin.path(), kElsewhere).toStdString();
    }
    ::chmod(QFile::encodeName(bin.path()).constData(), 0755);
    const auto start_installed = [&] {
        form = std::make_unique<Form1>(LinkKind::Usb, &sink, &dialogs);
        form->load(folder);
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    };
    ASSERT_TRUE(start_installed());
    image()[0x4B] = 0x3C;
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    const QString saved = QString::fromStdString(folder) + "/default.tbl";
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_TRUE(QDir(bin.path()).isEmpty());

    ASSERT_TRUE(start_installed());
    EXPECT_EQ(image()[0x4B], 0x3C);
    EXPECT_TRUE(form->windowTitle().endsWith("[" + saved + "]"));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.folders.size(), 1u);
    EXPECT_EQ(dialogs.folders.back(), folder) << "the dialogs start there too";
}

}  // namespace
}  // namespace pagerprog::test
