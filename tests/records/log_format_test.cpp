// The production log's line format: RFC 4180 quoting, the columns of a
// record, the image hash, and a log file as an independent CSV reader
// (Python's csv module) sees it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "frequency/band_choice.h"
#include "image/alerts.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "records/csv.h"
#include "records/log_file.h"
#include "records/log_reader.h"
#include "records/log_record.h"

namespace pagerprog {
namespace {

struct CsvRow {
    const char* name;
    std::vector<std::string> fields;
    std::string line;
};

class CsvLines : public ::testing::TestWithParam<CsvRow> {};

// Each row is checked in both directions, so format_csv_line and parse_csv_line must be exact
// inverses on every case listed below, not merely agree with each other.
TEST_P(CsvLines, FormatsAndParsesBack) {
    const CsvRow& row = GetParam();
    EXPECT_EQ(format_csv_line(row.fields), row.line);
    EXPECT_EQ(parse_csv_line(row.line), row.fields);
}

// The name lambda turns each row's name into the test's suffix. "OneEmpty" fixes an edge case: one
// empty field formats to an empty line, and an empty line parses back as one empty field rather
// than none. "Quote" shows each inner quote doubled and the whole field quoted, so say "hi"
// becomes three quote pairs.
INSTANTIATE_TEST_SUITE_P(
    Rfc4180, CsvLines,
    ::testing::Values(CsvRow{"Plain", {"read", "ok", "USB"}, "read,ok,USB"},
                      CsvRow{"EmptyFields", {"", "a", ""}, ",a,"},
                      CsvRow{"Comma", {"a,b", "c"}, "\"a,b\",c"},
                      CsvRow{"Quote", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
                      CsvRow{"LineBreak", {"a\r\nb"}, "\"a\r\nb\""},
                      CsvRow{"OneEmpty", {""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The formatter never quotes an empty field, so only the parser is tested here: "" yields an empty
// string, and quoted fields are accepted first and last.
TEST(CsvLines, QuotedFieldsMayStandAnywhereAndBeEmpty) {
    EXPECT_EQ(parse_csv_line("\"\",x,\"y\""), (std::vector<std::string>{"", "x", "y"}));
}

// Covered here: an unclosed quote, text after a closing quote, a quote inside an unquoted field, a
// lone quote, and a doubled quote that leaves the field still open at the end. A refusal is an
// empty optional, and streaming bad names the failing input.
TEST(CsvLines, RefusesQuotesOutOfPlace) {
    for (const char* bad : {"a,\"b", "a,\"b\"c", "a,b\"c", "\"", "\"a\"\""})
        EXPECT_FALSE(parse_csv_line(bad).has_value()) << bad;
}

// Each image hash is written as eight lowercase hex digits.
TEST(ImageHash, IsTheCrc32OfThe76Bytes) {
    // Values of zlib.crc32 over the same bytes.
    EXPECT_EQ(short_image_hash(PagerImage()), "e038a199");
    PagerImage counting;
    // Byte i holds i, so a change in any byte's value or position changes the hash.
    for (int i = 0; i < kImageSize; ++i) counting[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(short_image_hash(counting), "477e0ad1");
}

// The start-up image with band 4 chosen, capcodes 1 and 3 set and enabled.
PagerImage bench_image() {
    PagerImage image = default_image();
    // The record built from this image reports band "137-175MHz" and frequency "15300000".
    choose_band(image, SynthSettings{4, 0.0f, 0, {1, 0}});
    // Slots 0 and 2 are logged as capcode1 and capcode3.
    store_capcode(image, 0, 1234567);
    store_capcode(image, 2, 42);
    // Slots 0 and 2 get 1 and slots 1 and 3 get 0, which the record test below reads back as
    // enabled and disabled.
    image.set_bits(capcode_base(0), 7, 1, 1);
    image.set_bits(capcode_base(1), 7, 0, 1);
    image.set_bits(capcode_base(2), 7, 1, 1);
    image.set_bits(capcode_base(3), 7, 0, 1);
    // Baud code 2 is logged as 1200.
    store_baud(image, 2);
    return image;
}

TEST(LogRecord, DescribesTheImage) {
    const PagerImage image = bench_image();
    // The capcodes, frequency, band, baud and hash are read from the image, and the time comes
    // from the clock.
    const LogRecord record = make_log_record(kLoggedWrite, kLoggedOk, image);

    EXPECT_EQ(record.capcodes[0], (LoggedCapcode{1234567, true}));
    EXPECT_EQ(record.capcodes[1].enabled, false);
    EXPECT_EQ(record.capcodes[2], (LoggedCapcode{42, true}));
    EXPECT_EQ(record.frequency, "15300000");
    EXPECT_EQ(record.band, "137-175MHz");
    EXPECT_EQ(record.baud, 1200);
    EXPECT_EQ(record.image_hash, short_image_hash(image));
    // 2026-12-13T09:41:07+01:00
    ASSERT_EQ(record.time.size(), 25u) << record.time;
    // The clock varies, so only the shape is checked: the 'T' separator, the offset sign, and the
    // colon inside the offset.
    EXPECT_EQ(record.time[10], 'T');
    EXPECT_TRUE(record.time[19] == '+' || record.time[19] == '-') << record.time;
    EXPECT_EQ(record.time[22], ':');
}

TEST(LogRecord, FieldsFollowTheColumns) {
    LogRecord record;
    record.time = "2026-12-13T09:41:07+01:00";
    record.operation = kLoggedBatchPager;
    record.result = "Verify Error!";
    record.link = "USB";
    record.port = "/dev/ttyUSB0";
    // There are always four slots, each a value and an enabled flag, logged as "on" or "off".
    record.capcodes = {{{1234567, true}, {7, false}, {0, false}, {2097151, true}}};
    record.frequency = "15300000";
    record.band = "137-175MHz";
    record.baud = 512;
    record.table_file = "bench, shelf 2.tbl";
    record.image_hash = "e038a199";
    // Both flags set are logged as "1,2", which has to be quoted because of its comma.
    record.auto_increase = {true, true};
    // one_line joins its parts with "; ".
    record.report = one_line({"capcode1: 1234567 / 1234568", "byte 0x0A: 87 / 88"});

    // log_columns gives 20 names, and log_fields must give the fields in the same order so each
    // value lands under its name.
    EXPECT_EQ(format_csv_line(log_columns()),
              "time,operation,result,link,port,capcode1,enabled1,capcode2,enabled2,capcode3,enabled3,capcode4,"
              "enabled4,frequency,band,baud,table_file,image_hash,auto_increase,report");
    // Only fields holding a comma or a quote are quoted: the table file and the auto_increase
    // list, but not the report with its colons and slashes.
    EXPECT_EQ(format_csv_line(log_fields(record)),
              "2026-12-13T09:41:07+01:00,batch pager,Verify Error!,USB,/dev/ttyUSB0,1234567,on,7,off,0,off,2097151,"
              "on,15300000,137-175MHz,512,\"bench, shelf 2.tbl\",e038a199,\"1,2\","
              "capcode1: 1234567 / 1234568; byte 0x0A: 87 / 88");
}

// log_fields replaces both CRLF and LF with "; " in every field, so one record never spans two
// lines; fields[2] is the result column.
TEST(LogRecord, LineBreaksInAnyFieldStayOnTheLine) {
    LogRecord record;
    record.result = "Read Time Out!\r\nagain";
    record.report = "a\nb";
    const std::vector<std::string> fields = log_fields(record);
    EXPECT_EQ(fields[2], "Read Time Out!; again");
    EXPECT_EQ(fields.back(), "a; b");
}

// strict=True makes Python's reader raise on bad quoting, so a malformed file shows up as a
// nonzero exit code. The header is written only once, so two appends give three rows: rows[0] is
// the header with 20 columns, rows[2] is the second record, 16 is table_file and 2 is result.
TEST(LogFile, AnIndependentCsvReaderReadsEveryField) {
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const std::string path = dir.filePath("log.csv").toStdString();
    LogRecord record = make_log_record(kLoggedVerify, "Verify Error!", bench_image());
    record.table_file = "a \"quoted\", name.tbl";
    record.report = "capcode1: 1 / 2";
    ASSERT_TRUE(append_log_record(path, record).ok);
    ASSERT_TRUE(append_log_record(path, record).ok);

    QProcess reader;
    reader.start(python, {"-c",
                          "import csv,sys\n"
                          "rows=list(csv.reader(open(sys.argv[1],newline=''),strict=True))\n"
                          "print(len(rows)); print(len(rows[0])); print(rows[2][16]); print(rows[2][2])",
                          QString::fromStdString(path)});
    // The wait is 30000 ms.
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(reader.readAllStandardOutput().toStdString(),
              "3\n20\na \"quoted\", name.tbl\nVerify Error!\n");
}

// A crash cut the last line inside a quoted report: the next record is
// appended after the quote is closed and the line ended, so both this
// program's reader and Python's csv module read the new record whole.
TEST(LogFile, ARecordAfterALineTornInsideAQuoteIsReadWhole) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("log.csv").toStdString();
    LogRecord first = make_log_record(kLoggedVerify, "ok", bench_image());
    ASSERT_TRUE(append_log_record(path, first).ok);
    // This line opens a quote that is never closed.
    const std::string torn = "2026-12-13T09:41:07+01:00,write,Verify Error!,USB,/dev/ttyUSB0,\"half a report";
    { std::ofstream(path, std::ios::app | std::ios::binary) << torn; }
    LogRecord next = make_log_record(kLoggedWrite, "Verify Error!", bench_image());
    // The report holds '|' and ';' so that the check below also covers characters that need no
    // quoting.
    next.report = "written | read back:; bytes 0x26 D0 | D1";
    ASSERT_TRUE(append_log_record(path, next).ok);

    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    // The append must close the dangling quote and end the line before writing the new record.
    EXPECT_NE(bytes.str().find(torn + "\"\r\n" + format_csv_line(log_fields(next)) + "\r\n"), std::string::npos)
        << bytes.str();

    const LogReading read = read_log_file(path);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[1].operation, "write");
    EXPECT_EQ(read.records[1].result, "Verify Error!");
    EXPECT_EQ(read.records[1].report, next.report);
    ASSERT_EQ(read.skipped.size(), 1u);
    EXPECT_EQ(read.skipped[0].line, 3);

    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    QProcess reader;
    // Python sees four rows: header, first, torn, next. rows[3] must carry every column.
    reader.start(python, {"-c",
                          "import csv,sys\n"
                          "rows=list(csv.reader(open(sys.argv[1],newline=''),strict=True))\n"
                          "print(len(rows)); print(len(rows[3])); print(rows[3][1]); print(rows[3][-1])",
                          QString::fromStdString(path)});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(reader.readAllStandardOutput().toStdString(), "4\n" + std::to_string(log_columns().size()) +
                                                                "\nwrite\n" + next.report + "\n");
}

}  // namespace
}  // namespace pagerprog
