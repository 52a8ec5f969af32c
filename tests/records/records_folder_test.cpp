// The records folder and the log file on a real disk: where the folder is,
// that it is made when first needed, that each operation adds one line, that
// a line a crash cut short stays alone, and that a folder which cannot be
// made or a disk that is full is said once and stops nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "disk_full.h"
#include "image/default_image.h"
#include "records/log_reader.h"
#include "records/qt_records.h"
#include "files/qt_native_file_name.h"

#include <sys/stat.h>

namespace pagerprog {
namespace {

// Sets an environment variable for one scope and puts the earlier value back when the scope ends.
// Copying is deleted so the restore happens exactly once.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvironmentVariable() { qputenv(name_, saved_); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    QByteArray saved_;
};

// A file that cannot be opened reads as empty, so a missing log compares equal to an empty one.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sink captures this, so a Told must outlive any Records it is given to.
struct Told {
    std::vector<std::string> messages;
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& m) { messages.push_back(m); };
    }
};

// Only capcode slot 0 differs between calls, which lets tests tell the logged lines apart by
// capcodes[0].
LogRecord logged(const char* operation, std::int32_t capcode1) {
    PagerImage image = default_image();
    store_capcode(image, 0, capcode1);
    return make_log_record(operation, kLoggedOk, image);
}

// An explicit folder wins over the variable, and the variable wins over the default; the inner
// scope puts the variable back before the empty case.
TEST(RecordsFolder, OptionThenEnvironmentThenApplicationData) {
    {
        EnvironmentVariable env(kRecordsEnvironment, "/srv/bench-records");
        EXPECT_EQ(records_folder("/tmp/mine"), "/tmp/mine");
        EXPECT_EQ(records_folder(), "/srv/bench-records");
    }
    // An empty variable counts as unset and falls back to a folder ending in /pagerprog.
    EnvironmentVariable env(kRecordsEnvironment, "");
    EXPECT_TRUE(records_folder().endsWith("/pagerprog")) << records_folder().toStdString();
}

// A folder name that is not UTF-8 in the environment opens the folder the
// same bytes given as --records open: one bench, one set of records.
TEST(RecordsFolder, TheEnvironmentsBytesNameTheFolderAsTheOptionsDo) {
    QTemporaryDir dir;
    // \xff\xfe is not valid UTF-8, so a lossy conversion anywhere between environment, setting and
    // disk would change the name.
    const std::string folder_bytes = native_name_of_text(dir.path()) + "/bench\xff\xfe records";
    EnvironmentVariable env(kRecordsEnvironment, QByteArray::fromStdString(folder_bytes));
    EXPECT_EQ(native_name_of_text(records_folder()), folder_bytes);
    EXPECT_EQ(records_folder(), records_folder(text_of_native_name(folder_bytes)));
    EXPECT_EQ(native_name_of_text(records_setting()), folder_bytes);

    Told told;
    Records records(records_folder(), told.sink());
    records.log(logged(kLoggedWrite, 1000));
    EXPECT_TRUE(told.messages.empty());
    struct stat facts {};
    EXPECT_EQ(::stat((folder_bytes + "/log.csv").c_str(), &facts), 0) << "the log is in the folder of those bytes";
    // This is the same name with each invalid byte replaced by the UTF-8 replacement character; it
    // must not exist.
    const std::string replaced = native_name_of_text(dir.path()) + "/bench\xef\xbf\xbd\xef\xbf\xbd records";
    EXPECT_NE(::stat(replaced.c_str(), &facts), 0) << "no folder with the bytes replaced";
}

TEST(RecordsLog, MakesTheFolderAndAddsOneLinePerOperation) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("deep/records");
    Told told;
    Records records(folder, told.sink());
    // Constructing Records alone creates nothing on disk.
    EXPECT_FALSE(QFileInfo::exists(folder)) << "made only when first needed";

    records.log(logged(kLoggedRead, 11));
    records.log(logged(kLoggedWrite, 12));

    // Lines end in CRLF, so splitting on '\n' leaves '\r' on each line plus one empty piece after
    // the last break.
    const QList<QByteArray> lines = file_bytes(folder + "/log.csv").split('\n');
    ASSERT_EQ(lines.size(), 4);  // header, two records, and nothing after the last line break
    EXPECT_TRUE(lines[0].startsWith("time,operation,result,")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith('\r'));
    EXPECT_TRUE(lines[3].isEmpty());
    const LogReading log = records.read_log();
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[0].operation, "read");
    EXPECT_EQ(log.records[1].capcodes[0].value, 12);
    EXPECT_TRUE(told.messages.empty());
}

TEST(RecordsLog, APartialLastLineIsEndedAndStaysAlone) {
    QTemporaryDir dir;
    Told told;
    Records records(dir.path(), told.sink());
    records.log(logged(kLoggedRead, 11));
    {
        QFile log(records.log_path());
        ASSERT_TRUE(log.open(QIODevice::Append));
        // No closing quote and no line break are written, as if the process died mid-write.
        log.write("2026-12-13T09:41:07+01:00,write,\"Verify Er");  // the crash
    }
    records.log(logged(kLoggedWrite, 12));

    const LogReading log = records.read_log();
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[1].capcodes[0].value, 12);
    ASSERT_EQ(log.skipped.size(), 1u);
    EXPECT_EQ(log.skipped[0].line, 3);
}

TEST(RecordsLog, AFileWhereTheFolderShouldBeIsToldOnceAndStopsNothing) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("records");
    {
        QFile in_the_way(folder);
        // A plain file named "records" makes it impossible to create "records/inner" below it.
        ASSERT_TRUE(in_the_way.open(QIODevice::WriteOnly));
    }
    Told told;
    Records records(folder + "/inner", told.sink());
    records.log(logged(kLoggedRead, 11));
    records.log(logged(kLoggedWrite, 12));

    // The failure is reported once for two logs, and the message names the folder it could not
    // make.
    ASSERT_EQ(told.messages.size(), 1u);
    EXPECT_NE(told.messages[0].find("Records are not being kept"), std::string::npos);
    EXPECT_NE(told.messages[0].find((folder + "/inner").toStdString()), std::string::npos) << told.messages[0];
    EXPECT_TRUE(records.read_log().records.empty());
}

TEST(RecordsLog, AFullDiskIsToldOnceAndLeavesNoCutLine) {
    QTemporaryDir dir;
    Told told;
    Records records(dir.path(), told.sink());
    records.log(logged(kLoggedRead, 11));
    const QByteArray before = file_bytes(records.log_path());
    {
        // The file may grow only 20 bytes past its current size, and a whole record line is longer
        // than that.
        test::DiskFullAfter full(static_cast<rlim_t>(before.size() + 20));
        records.log(logged(kLoggedWrite, 12));
        records.log(logged(kLoggedWrite, 13));
    }
    ASSERT_EQ(told.messages.size(), 1u);
    EXPECT_NE(told.messages[0].find("log.csv"), std::string::npos) << told.messages[0];
    // The failed writes leave the file byte for byte as before, with no partial line.
    EXPECT_EQ(file_bytes(records.log_path()), before);

    // Once the limit is lifted, logging resumes: the next record appends cleanly and nothing is
    // skipped.
    records.log(logged(kLoggedWrite, 14));
    const LogReading log = records.read_log();
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[1].capcodes[0].value, 14);
    EXPECT_TRUE(log.skipped.empty());
}

}  // namespace
}  // namespace pagerprog
