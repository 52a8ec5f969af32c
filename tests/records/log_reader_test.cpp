// Reading the production log back: hand-edited, truncated and extended logs
// are read line by line, what cannot be read is named and skipped, and a
// series is found where it stopped.

#include <gtest/gtest.h>

#include <string>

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
        DamagedRow{"ColumnsInAnotherOrder", "operation,time,result\r\nread,2026-12-13T09:41:07+01:00,ok\r\n", 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogReader, UnknownColumnsBehindTheHeaderAreReadByName) {
    const std::string header = kHeader.substr(0, kHeader.size() - 2) + ",checksum\r\n";
    const std::string row = line("read", "ok", 3, 4);
    const LogReading log = parse_log(header + row.substr(0, row.size() - 2) + ",77\r\n");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].capcodes[1].value, 4);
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

}  // namespace
}  // namespace pagerprog
