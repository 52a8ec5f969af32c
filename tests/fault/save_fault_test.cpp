// A table-file save that fails at each of its steps - neither a temporary file
// nor the file itself can be written, the disk fills while writing, the final
// rename is refused - leaves the previous file byte for byte, leaves no
// temporary file behind, says so in a warning that names the file and the
// system's reason, and the window goes on working: the next save, once the
// fault is gone, succeeds. A file that may be written in a folder that may
// not is written in place.

#include "../ui/form1_fixture.h"

#include "permissions_enforced.h"
#include "tables/table_file.h"
#include "disk_full.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <functional>
#include <ostream>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagerprog {
namespace {

using test::DiskFullAfter;

std::optional<uid_t> other_user() {
    const passwd* nobody = ::getpwnam("nobody");
    if (::getuid() != 0 || nobody == nullptr)
        return std::nullopt;
    return nobody->pw_uid;
}

struct SaveFault {
    const char* name;
    const char* reason;  // the system's words in the warning
    // Readies the folder and file for the fault, or says why it cannot be had.
    std::function<std::optional<std::string>(const QString& folder, const QString& file)> prepare;
    // Runs the save with the fault in force.
    std::function<void(const std::function<void()>& save)> during;
    std::function<void(const QString& folder, const QString& file)> lift;
};

void PrintTo(const SaveFault& f, std::ostream* os) { *os << f.name; }

const auto kNothingToPrepare = [](const QString&, const QString&) { return std::optional<std::string>(); };
const auto kNothingToLift = [](const QString&, const QString&) {};

SaveFault disk_full_after(const char* name, rlim_t bytes) {
    return {name, "File too large", kNothingToPrepare, [bytes](const std::function<void()>& save) {
                DiskFullAfter full(bytes);
                save();
            },
            kNothingToLift};
}

const SaveFault kFaults[] = {
    {"NeitherTemporaryFileNorFileWritable", "is read-only",
     [](const QString& folder, const QString& file) {
         ::chmod(QFile::encodeName(folder).constData(), 0555);
         ::chmod(QFile::encodeName(file).constData(), 0444);
         return std::optional<std::string>();
     },
     [](const std::function<void()>& save) {
         PermissionsEnforced enforced;
         save();
     },
     [](const QString& folder, const QString& file) {
         ::chmod(QFile::encodeName(folder).constData(), 0755);
         ::chmod(QFile::encodeName(file).constData(), 0644);
     }},
    disk_full_after("DiskFullAtTheFirstByte", 0),
    disk_full_after("DiskFullHalfWay", 40),
    disk_full_after("DiskFullAtTheLastByte", 77),
    // In a shared sticky folder only a file's owner may replace it: a user
    // who is not root can neither hand the new file to the file's owner nor
    // rename it over the file.
    {"RenameRefused", "Operation not permitted",
     [](const QString& folder, const QString& file) -> std::optional<std::string> {
         const auto other = other_user();
         if (!other)
             return "needs root to hand the folder to another user";
         for (const QString& path : {folder, file}) {
             if (::chown(QFile::encodeName(path).constData(), *other, static_cast<gid_t>(-1)) != 0)
                 return "cannot hand the folder to another user";
         }
         ::chmod(QFile::encodeName(folder).constData(), 01777);
         ::chmod(QFile::encodeName(file).constData(), 0666);
         return std::nullopt;
     },
     [](const std::function<void()>& save) {
         PermissionsEnforced enforced({CAP_CHOWN});
         save();
     },
     [](const QString& folder, const QString& file) {
         for (const QString& path : {folder, file})
             [[maybe_unused]] const int ignored = ::chown(QFile::encodeName(path).constData(), ::getuid(), static_cast<gid_t>(-1));
         ::chmod(QFile::encodeName(folder).constData(), 0755);
     }},
};

class SaveFaultTest : public test::Form1Test, public ::testing::WithParamInterface<SaveFault> {
protected:
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

TEST_P(SaveFaultTest, PreviousFileStaysByteForByteAndTheNextSaveWorks) {
    const SaveFault& fault = GetParam();
    const QString folder = app_dir.filePath("tables");
    const QString file = folder + "/keep.tbl";
    ASSERT_TRUE(QDir().mkpath(folder));
    QByteArray previous;
    for (int i = 0; i < kTableFileSize; ++i)
        previous.append(static_cast<char>(0xA0 ^ i));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(previous), previous.size());
    }
    start();
    image()[0x4B] = 0x3C;  // an image that differs from the file
    const QString caption = form->windowTitle();
    if (const auto why_not = fault.prepare(folder, file)) {
        fault.lift(folder, file);
        GTEST_SKIP() << *why_not;
    }

    dialogs.saves.push_back(file.toStdString());
    sink.answers.push_back(true);  // yes, overwrite
    fault.during([this] { QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier); });
    fault.lift(folder, file);

    EXPECT_EQ(sink.questions.size(), 1u) << "the overwrite question was asked";
    EXPECT_EQ(contents(file), previous);
    EXPECT_EQ(entries(folder), QStringList{"keep.tbl"}) << "no temporary file is left behind";
    ASSERT_EQ(sink.shown.size(), 1u) << "a failed save is said";
    EXPECT_EQ(sink.shown[0].icon, MessageSink::Icon::Warning);
    EXPECT_NE(sink.shown[0].text.find(file.toStdString()), std::string::npos) << sink.shown[0].text;
    EXPECT_NE(sink.shown[0].text.find(fault.reason), std::string::npos) << sink.shown[0].text;
    EXPECT_EQ(form->windowTitle(), caption) << "the caption names only a file that was saved";

    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    const QByteArray saved = contents(file);
    ASSERT_EQ(saved.size(), kTableFileSize);
    EXPECT_EQ(static_cast<std::uint8_t>(saved[0x4B]), 0x3C);
    EXPECT_TRUE(form->windowTitle().endsWith("[" + file + "]")) << form->windowTitle().toStdString();
    EXPECT_EQ(entries(folder), QStringList{"keep.tbl"});
}

INSTANTIATE_TEST_SUITE_P(EveryStep, SaveFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// An installed default.tbl the user may write, in a folder the user may not:
// nothing can be made beside it, so it is written where it is, as a program
// that writes in place always did.
TEST_F(SaveFaultTest, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
    const QString folder = app_dir.filePath("tables");
    const QString file = folder + "/keep.tbl";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(300, '\x55')), 300);  // longer than a table file
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    start();
    image()[0x4B] = 0x3C;
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    dialogs.saves.push_back(file.toStdString());
    sink.answers.push_back(true);
    {
        PermissionsEnforced enforced;
        QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    EXPECT_TRUE(sink.shown.empty()) << sink.shown.front().text;
    const QByteArray saved = contents(file);
    ASSERT_EQ(saved.size(), kTableFileSize);
    EXPECT_EQ(static_cast<std::uint8_t>(saved[0x4B]), 0x3C);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a new one";
    EXPECT_EQ(entries(folder), QStringList{"keep.tbl"});
    EXPECT_TRUE(form->windowTitle().endsWith("[" + file + "]"));
}

}  // namespace
}  // namespace pagerprog
