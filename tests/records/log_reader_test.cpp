// Reading the production log back: hand-edited, truncated and extended logs
// are read line by line, what cannot be read is named and skipped, and a
// series is found where it stopped.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "fault_layer.h"
#include "records/log_reader.h"

namespace pagerprog {
namespace {

const std::string kHeader =
    "time,operation,result,link,port,capcode1,enabled1,capcode2,enabled2,capcode3,enabled3,capcode4,enabled4,"
    "frequency,band,baud,table_file,image_hash,auto_increase,report\r\n";

// One line of a series from a.tbl with capcodes c1 and c2.
std::string line(const std::string& operation, const std::string& result, int c1, int c2,
                 const std::string& table = "a.tbl", const std::string& raise = "1,2") {
    return "2026-12-13T09:41:07+01:00," + operation + "," + result + ",USB,/dev/ttyUSB0," + std::to_string(c1) +
           ",on," + std::to_string(c2) + ",on,0,off,0,off,15300000,137-175MHz,1200," + table + ",e038a199,\"" +
           raise + "\",\r\n";
}

TEST(LogReader, ReadsEveryFieldOfALine) {
    const LogReading log = parse_log(kHeader + line("batch pager", "ok", 100, 200));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_TRUE(log.skipped.empty());
    const LogRecord& r = log.records[0];
    EXPECT_EQ(r.time, "2026-12-13T09:41:07+01:00");
    EXPECT_EQ(r.operation, "batch pager");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.port, "/dev/ttyUSB0");
    EXPECT_EQ(r.capcodes[0], (LoggedCapcode{100, true}));
    EXPECT_EQ(r.capcodes[1], (LoggedCapcode{200, true}));
    EXPECT_EQ(r.capcodes[3], (LoggedCapcode{0, false}));
    EXPECT_EQ(r.baud, 1200);
    EXPECT_EQ(r.band, "137-175MHz");
    EXPECT_EQ(r.table_file, "a.tbl");
    EXPECT_EQ(r.auto_increase, (std::array<bool, 2>{true, true}));
}

std::string with(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

struct DamagedRow {
    const char* name;
    std::string text;
    std::size_t records;
    std::vector<int> skipped_lines;
    // Two logs joined: a read from the end goes by the first line's header
    // until it reaches the second one, so only a read of every record agrees.
    bool second_header = false;
};

class DamagedLog : public ::testing::TestWithParam<DamagedRow> {};

TEST_P(DamagedLog, SkipsAndNamesOnlyTheBadLines) {
    const DamagedRow& row = GetParam();
    const LogReading log = parse_log(row.text);
    EXPECT_EQ(log.records.size(), row.records);
    std::vector<int> skipped;
    for (const SkippedLine& s : log.skipped) {
        skipped.push_back(s.line);
        EXPECT_FALSE(s.why.empty());
    }
    EXPECT_EQ(skipped, row.skipped_lines);
}

std::string written_log(const QTemporaryDir& dir, const std::string& text) {
    const QString path = dir.filePath("log.csv");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(file.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
    return QFile::encodeName(path).toStdString();
}

std::vector<std::pair<int, std::string>> skipped_of(const LogReading& log) {
    std::vector<std::pair<int, std::string>> lines;
    for (const SkippedLine& s : log.skipped) lines.emplace_back(s.line, s.why);
    return lines;
}

// Read from its end, the same log gives the same last records for every
// count, and once every record is asked for, the same skipped lines with
// the same numbers as the whole read.
TEST_P(DamagedLog, ReadFromTheEndGivesWhatTheWholeReadGives) {
    QTemporaryDir dir;
    const std::string path = written_log(dir, GetParam().text);
    const LogReading whole = read_log_file(path);
    ASSERT_TRUE(whole.error.empty()) << whole.error;
    const std::size_t first = GetParam().second_header ? whole.records.size() + 1 : 0;
    for (std::size_t count = first; count <= whole.records.size() + 1; ++count) {
        const LogReading tail = read_log_tail(path, count);
        EXPECT_TRUE(tail.error.empty()) << tail.error;
        EXPECT_EQ(tail.records, last_records(whole, count)) << count;
    }
    EXPECT_EQ(skipped_of(read_log_tail(path, whole.records.size() + 1)), skipped_of(whole));
}

INSTANTIATE_TEST_SUITE_P(
    HandEditedCrashedOrNewer, DamagedLog,
    ::testing::Values(
        DamagedRow{"CutShortByACrash", kHeader + line("write", "ok", 1, 2) + "2026-12-13T09:42:00+01:00,wri", 1, {3}},
        DamagedRow{"PartialLineEndedByTheNextAppend",
                   kHeader + "2026-12-13T09:42:00+01:00,write,\"Verify Er\r\n" + line("write", "ok", 1, 2), 1, {2}},
        DamagedRow{"NotANumber", kHeader + line("write", "ok", 1, 2) + with(line("write", "ok", 1234, 2), "1234", "12x4"),
                   1, {3}},
        DamagedRow{"CapcodeAbove23Bits", kHeader + line("write", "ok", 8388608, 2), 0, {2}},
        DamagedRow{"EmptyLinesAndNoHeader", "\r\n" + line("write", "ok", 1, 2) + "\n\n" + line("read", "ok", 3, 4),
                   2, {}},
        DamagedRow{"GarbageLine", kHeader + "hello there\r\n" + line("read", "ok", 3, 4), 1, {2}},
        DamagedRow{"UnknownColumnsAreIgnored",
                   "operator," + kHeader.substr(0, kHeader.size() - 2) + ",checksum\r\n" + "Jo," +
                       line("read", "ok", 3, 4).substr(0, line("read", "ok", 3, 4).size() - 2) + ",77\r\n",
                   1, {}},
        DamagedRow{"ColumnsInAnotherOrder", "operation,time,result\r\nread,2026-12-13T09:41:07+01:00,ok\r\n", 1, {}},
        DamagedRow{"ALineBreakInAQuotedField",
                   kHeader + line("write", "ok", 1, 2) + with(line("read", "ok", 3, 4), "\"1,2\"", "\"1,\r\n2\"") +
                       line("read", "ok", 5, 6),
                   2, {3, 4}},
        DamagedRow{"ASecondHeaderWithOtherColumns",
                   kHeader + line("write", "ok", 1, 2) + "operation,time,result\r\nread,2026-12-13T09:41:07+01:00,ok\r\n" +
                       line("read", "ok", 5, 6),
                   2, {5}, true},
        DamagedRow{"OnlyTheHeaderWithoutItsLineBreak", kHeader.substr(0, kHeader.size() - 2), 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogReader, UnknownColumnsBehindTheHeaderAreReadByName) {
    const std::string header = kHeader.substr(0, kHeader.size() - 2) + ",checksum\r\n";
    const std::string row = line("read", "ok", 3, 4);
    const LogReading log = parse_log(header + row.substr(0, row.size() - 2) + ",77\r\n");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].capcodes[1].value, 4);
}

// A long log is read from its end: the last records of 100,000 lines take
// two pieces of the file (its header and its last block), never a whole
// read, and come out as the whole read has them. Lines it cannot read among
// them (torn by a crash) are numbered as the whole read numbers them.
TEST(LogReader, TheLastRecordsOfALongLogTakeOnlyItsEnd) {
    constexpr int kLines = 100'000;
    std::string text = kHeader;
    for (int i = 1; i < kLines; ++i) text += line("batch pager", "ok", i, 0);
    QTemporaryDir dir;
    const std::string path = written_log(dir, text);
    {
        const LogReading whole = read_log_file(path);
        test::FaultLayer noted("", 0);
        const LogReading tail = read_log_tail(path, 5);
        EXPECT_EQ(noted.count("read"), 0);
        EXPECT_EQ(noted.count("pread"), 2);
        ASSERT_EQ(tail.records.size(), 5u);
        EXPECT_EQ(tail.records, last_records(whole, 5));
        EXPECT_EQ(tail.records.back().capcodes[0].value, kLines - 1);
        EXPECT_TRUE(tail.skipped.empty());
    }

    text += "2026-12-13T09:42:00+01:00,write,\"Verify Er\r\n";  // torn, closed by the next append
    text += line("batch pager", "Write error!", kLines, 0);
    text += "2026-12-13T09:42:00+01:00,wri";  // torn by a power cut
    written_log(dir, text);
    const LogReading whole = read_log_file(path);
    ASSERT_EQ(whole.skipped.size(), 2u);
    const LogReading tail = read_log_tail(path, 5);
    EXPECT_EQ(tail.records, last_records(whole, 5));
    EXPECT_EQ(tail.records.back().result, "Write error!");
    EXPECT_EQ(skipped_of(tail), skipped_of(whole));
    EXPECT_EQ(tail.skipped.front().line, kLines + 1);
    EXPECT_EQ(tail.skipped.back().line, kLines + 3);
}

TEST(LogReader, ReadFromTheEndAMissingLogIsEmptyAndAFolderIsRefused) {
    QTemporaryDir dir;
    const LogReading missing = read_log_tail(QFile::encodeName(dir.filePath("log.csv")).toStdString(), 5);
    EXPECT_TRUE(missing.error.empty());
    EXPECT_TRUE(missing.records.empty());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    EXPECT_EQ(read_log_tail(folder, 5).error, read_log_file(folder).error);
    EXPECT_NE(read_log_tail(folder, 5).error.find("not a regular file"), std::string::npos);
}

TEST(LogReader, LastRecordsAreTheNewestInOrder) {
    const LogReading log = parse_log(kHeader + line("write", "ok", 1, 0) + line("write", "ok", 2, 0) +
                                     line("write", "ok", 3, 0));
    const std::vector<LogRecord> last = last_records(log, 2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].capcodes[0].value, 2);
    EXPECT_EQ(last[1].capcodes[0].value, 3);
    EXPECT_EQ(last_records(log, 10).size(), 3u);
}

// The log read piece by piece finds what the whole read finds, whatever
// piece a line, a header or a torn last line falls across, and hands on the
// offset of the first line not yet handed.
TEST(LogReader, ReadInPiecesFindsWhatTheWholeReadFinds) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("log.csv").toStdString();
    std::string text = kHeader + line("batch pager", "ok", 100, 200) + "not,a,line\r\n" +
                       line("gang pager", "Verify Error!", 101, 201) + kHeader + line("write", "ok", 7, 8, "b.tbl", "1");
    text += line("batch pager", "ok", 102, 202).substr(0, 30);  // cut short by a crash
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    const LogReading whole = parse_log(text);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        LogReading joined;
        std::vector<std::int64_t> offsets;
        const std::string error = read_log_in_pieces(path, piece, [&](LogReading& read, std::int64_t next) {
            joined.records.insert(joined.records.end(), read.records.begin(), read.records.end());
            joined.skipped.insert(joined.skipped.end(), read.skipped.begin(), read.skipped.end());
            offsets.push_back(next);
        });
        EXPECT_EQ(error, "");
        ASSERT_EQ(joined.records.size(), whole.records.size());
        for (std::size_t i = 0; i < whole.records.size(); ++i) {
            EXPECT_EQ(joined.records[i].capcodes[0], whole.records[i].capcodes[0]) << i;
            EXPECT_EQ(joined.records[i].table_file, whole.records[i].table_file) << i;
        }
        ASSERT_EQ(joined.skipped.size(), whole.skipped.size());
        for (std::size_t i = 0; i < whole.skipped.size(); ++i) EXPECT_EQ(joined.skipped[i].line, whole.skipped[i].line);
        EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
        EXPECT_EQ(offsets.back(), static_cast<std::int64_t>(text.size()));
    }
    EXPECT_EQ(read_log_in_pieces(dir.filePath("none.csv").toStdString(), 64, [](LogReading&, std::int64_t) {}), "")
        << "a log not written yet is an empty one";
    EXPECT_NE(read_log_in_pieces(dir.path().toStdString(), 64, [](LogReading&, std::int64_t) {}), "")
        << "a folder is no log";
}

}  // namespace
}  // namespace pagerprog
