// `page` as a technician's script runs it: the table file's pager paged at
// its own baud rate and polarity, proven by multimon-ng; every refusal ends
// with exit status 1 and no file.

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>

#include "cli_test_support.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "multimon.h"
#include "records/log_reader.h"
#include "records/qt_records.h"

namespace pagerprog::test {
namespace {

// Capcodes 1 and 2 enabled (1234 and 2097151), 3 and 4 not (8 and 7);
// 1200 bit/s, "Invert".
PagerImage bench_image() {
    // The default image is changed only in capcodes, enable flags, baud rate and polarity, so the
    // page test sees just those choices.
    PagerImage image = default_image();
    const std::array<std::int32_t, 4> capcodes = {1234, 2097151, 8, 7};
    for (int k = 0; k < kCapcodeCount; ++k) {
        store_capcode(image, k, capcodes[static_cast<std::size_t>(k)]);
        // The enable flag of capcode k is set to 1 only for k 0 and 1, so 1234 and 2097151 are
        // paged and 8 and 7 are not.
        image.set_bits(capcode_base(k), 7, k < 2 ? 1 : 0, 1);
    }
    // These two writes set the 1200 bit/s and Invert named above;
    // AFileWithoutBaudRatePagesOnlyWithBaud writes 0 into the first field to leave the file with
    // no baud rate.
    image.set_bits(0x1F, 4, 3, 2);
    image.set_bits(0x1E, 7, 1, 1);
    return image;
}

// Every run logs into the test's own records folder.
class PageCommand : public ::testing::Test {
protected:
    // The records folder is passed through the environment, so every run in the test logs into the
    // test's own folder; TearDown removes the variable again.
    void SetUp() override { qputenv(kRecordsEnvironment, files_.path("records").toUtf8()); }
    void TearDown() override { qunsetenv(kRecordsEnvironment); }

    // The log is read back to check what each run recorded, and that refusals record nothing.
    LogReading log() const { return read_log_file(files_.std_path("records/log.csv")); }
    ProgramRun page(const QString& table, QStringList options) {
        // The output path is always the test's page.wav, which written() checks for.
        return run_program(QStringList{"page", table, "-o", out_} + options);
    }
    bool written() const { return QFileInfo::exists(out_); }

    Files files_;
    // files_ is declared before table_ and out_, so it is constructed first and these initialisers
    // can use it.
    QString table_ = files_.write_table("bench.tbl", bench_image());
    QString out_ = files_.path("page.wav");
};

TEST_F(PageCommand, PagesEveryEnabledCapcodeAtTheFilesBaudRateAndPolarity) {
    const ProgramRun run = page(table_, {"--message", "0001234"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out).at(0), "Test page: \"0001234\" (function 0) to 0001234, 2097151 at 1200 bit/s, polarity Invert");
    const std::string wav = out_.toStdString();
    // Decoding as inverted finds both enabled capcodes in order; decoding as normal finds nothing,
    // which shows the file's Invert was applied.
    EXPECT_EQ(multimon_decode(wav, 1200, true),
              std::vector<std::string>({multimon_line(1200, 1234, 0, "0001234"), multimon_line(1200, 2097151, 0, "0001234")}));
    EXPECT_EQ(multimon_decode(wav, 1200, false), std::vector<std::string>{});

    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u) << logged.error;
    const LogRecord& line = logged.records[0];
    EXPECT_EQ(line.operation, "page");
    EXPECT_EQ(line.result, "ok");
    EXPECT_EQ(line.table_file, "bench.tbl");
    EXPECT_EQ(line.baud, 1200);
    EXPECT_EQ(line.capcodes[1], (LoggedCapcode{2097151, true}));
    EXPECT_EQ(line.report, "test page \"0001234\" (function 0) to 0001234, 2097151 at 1200 bit/s, polarity Invert; "
                           "saved to " + out_.toStdString());
}

TEST_F(PageCommand, OptionsPickCapcodesAndAddressesAndOverrideTheFile) {
    // Capcodes 3 and 4 (8 and 7) and address 0 are paged; the option values override the file's
    // baud rate and polarity.
    const ProgramRun run = page(table_, {"--message", "U-[] 9", "--capcode", "3", "--address", "0", "--capcode", "4",
                                         "--baud", "2400", "--polarity", "normal", "--function", "2", "--rate", "22050",
                                         "--repeat", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string wav = out_.toStdString();
    // The capcodes are decoded before the address, though --address came between the two --capcode
    // options.
    const std::vector<std::string> once = {multimon_line(2400, 8, 2, "U-[] 9"), multimon_line(2400, 7, 2, "U-[] 9"),
                                           multimon_line(2400, 0, 2, "U-[] 9")};
    std::vector<std::string> twice = once;
    // --repeat 2 sends the whole round of three pages twice.
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(multimon_decode(wav, 2400, false), twice);
    const QByteArray header = Files::read_path(out_).left(28);
    // Bytes 24 to 27 of a WAV header hold the sample rate, little-endian.
    EXPECT_EQ(header.mid(24, 4), QByteArray::fromHex("22560000"));  // 22050 Hz
}

// --address alone is what is paged: the table file's enabled capcodes are not.
TEST_F(PageCommand, AnAddressAloneReplacesTheFilesEnabledCapcodes) {
    const ProgramRun run = page(table_, {"--message", "42", "--address", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out).at(0), "Test page: \"42\" (function 0) to 0000005 at 1200 bit/s, polarity Invert");
    EXPECT_EQ(multimon_decode(out_.toStdString(), 1200, true), std::vector<std::string>{multimon_line(1200, 5, 0, "42")});
    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u) << logged.error;
    EXPECT_EQ(logged.records[0].report, "test page \"42\" (function 0) to 0000005 at 1200 bit/s, polarity Invert; "
                                        "saved to " + out_.toStdString());
}

TEST_F(PageCommand, AFileWithoutBaudRatePagesOnlyWithBaud) {
    PagerImage image = bench_image();
    // The baud field is cleared to 0, so the file names no baud rate and the run must be given
    // --baud.
    image.set_bits(0x1F, 4, 0, 2);
    const QString table = files_.write_table("nobaud.tbl", image);
    const ProgramRun refused = page(table, {"--message", "1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("has no baud rate chosen: give --baud 512, 1200 or 2400"), std::string::npos) << refused.err;
    EXPECT_FALSE(written());

    ASSERT_EQ(page(table, {"--message", "1", "--baud", "512"}).status, 0);
    // The two enabled capcodes are decoded at 512 bit/s, still inverted as the file says.
    EXPECT_EQ(multimon_decode(out_.toStdString(), 512, true).size(), 2u);
}

// Chooses which table file a refusal case runs against.
enum class Table { Bench, NoneEnabled };

struct Refusal {
    const char* what;
    Table table;
    QStringList options;
    // 1 for a page that cannot be sent as asked, 2 for a wrong command line.
    int status;
    const char* says;
};

TEST_F(PageCommand, RefusalsAndWrongCommandLinesWriteNothing) {
    PagerImage none_enabled = bench_image();
    // Clearing every enable flag leaves a table with no capcode to page.
    for (int k = 0; k < kCapcodeCount; ++k) none_enabled.set_bits(capcode_base(k), 7, 0, 1);
    const QString quiet = files_.write_table("quiet.tbl", none_enabled);
    const std::vector<Refusal> cases = {
        {"letter", Table::Bench, {"--message", "12A"}, 1, "The message cannot hold \"A\": a numeric pager shows 0-9, space, U, -, [ and ]."},
        {"address high", Table::Bench, {"--message", "1", "--address", "2097152"}, 1,
         "Address 2097152 is out of range: a pager address is 0 to 2097151."},
        {"address low", Table::Bench, {"--message", "1", "--address", "-1"}, 1,
         "Address -1 is out of range: a pager address is 0 to 2097151."},
        {"nobody", Table::NoneEnabled, {"--message", "1"}, 1, "has no enabled capcode: pick one with --capcode K or --address N."},
        {"capcode 5", Table::Bench, {"--message", "1", "--capcode", "5"}, 2, "--capcode takes 1, 2, 3 or 4"},
        {"baud", Table::Bench, {"--message", "1", "--baud", "300"}, 2, "--baud takes 512, 1200 or 2400"},
        {"polarity", Table::Bench, {"--message", "1", "--polarity", "upside"}, 2, "--polarity takes normal or invert"},
        {"function", Table::Bench, {"--message", "1", "--function", "4"}, 2, "--function takes a whole number from 0 to 3"},
        {"repeat", Table::Bench, {"--message", "1", "--repeat", "21"}, 2, "--repeat takes a whole number from 1 to 20"},
        {"no message", Table::Bench, {}, 2, "page needs --message TEXT"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = page(c.table == Table::Bench ? table_ : quiet, c.options);
        EXPECT_EQ(run.status, c.status);
        // Matched anywhere in standard error, since some messages follow the table's path.
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(written());
    }
    // Not one refusal leaves a log record.
    EXPECT_TRUE(log().records.empty());
}

TEST_F(PageCommand, AFileThatCannotBeReadOrWrittenIsSaid) {
    const ProgramRun missing = page(files_.path("missing.tbl"), {"--message", "1"});
    // A missing table file exits with status 3 and, as the single log record below shows, is not
    // logged.
    EXPECT_EQ(missing.status, 3);
    EXPECT_FALSE(written());

    const QString nowhere = files_.path("no/such/folder/page.wav");
    // An output folder that does not exist fails the write; this failure is logged, with the path
    // opening the result.
    const ProgramRun unwritable = run_program({"page", table_, "--message", "1", "-o", nowhere});
    EXPECT_EQ(unwritable.status, 3);
    EXPECT_NE(unwritable.err.find(nowhere.toStdString() + ": "), std::string::npos) << unwritable.err;
    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u);
    EXPECT_EQ(logged.records[0].operation, "page");
    EXPECT_EQ(logged.records[0].result.rfind(nowhere.toStdString() + ": ", 0), 0u) << logged.records[0].result;
}

// ------------------------------------------------------------------ where the page goes

std::vector<std::string> decoded(const std::string& wav_bytes, const Files& files) {
    // multimon_decode reads a file, so bytes caught from a stream are first written out; they are
    // decoded at the bench table's 1200 bit/s, inverted.
    const QString wav = files.write("streamed.wav", QByteArray::fromStdString(wav_bytes));
    return multimon_decode(wav.toStdString(), 1200, true);
}

TEST_F(PageCommand, DashWritesTheWavToStandardOutputAndTheWordsToStandardError) {
    // With "-o -" the WAV goes to standard output, so the report line moves to standard error.
    const ProgramRun run = run_program({"page", table_, "--message", "12", "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.substr(0, 4), "RIFF");
    EXPECT_EQ(decoded(run.out, files_), std::vector<std::string>({multimon_line(1200, 1234, 0, "12"),
                                                                  multimon_line(1200, 2097151, 0, "12")}));
    EXPECT_NE(run.err.find("Test page: \"12\""), std::string::npos) << run.err;
    EXPECT_FALSE(QFileInfo::exists(files_.path("-"))) << "no file named -";
    ASSERT_EQ(log().records.size(), 1u);
    EXPECT_EQ(log().records[0].result, "ok");
}

TEST_F(PageCommand, AFifoIsWrittenIntoAndStaysAFifo) {
    const std::string fifo = files_.std_path("decoder");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the reader is started first on
    // its own thread and reads until the writer closes.
    auto reader = std::async(std::launch::async, [&] {
        std::ifstream in(fifo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    });
    const ProgramRun run = run_program({"page", table_, "--message", "12", "-o", QString::fromStdString(fifo)});
    ASSERT_EQ(run.status, 0) << run.err;
    // Waits at most 30 seconds for the reader to reach end of file.
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(decoded(reader.get(), files_).size(), 2u);
    struct stat facts {};
    // lstat looks at the path itself, so a FIFO swapped for a regular file or a link would fail
    // here.
    ASSERT_EQ(::lstat(fifo.c_str(), &facts), 0);
    EXPECT_TRUE(S_ISFIFO(facts.st_mode));
}

TEST_F(PageCommand, ATableFileIsNeverOverwrittenByAWav) {
    const QByteArray before = Files::read_path(table_);
    // The very table the page is made from: not even with --force.
    for (const QStringList& extra : {QStringList{}, QStringList{"--force"}}) {
        // Naming the source table as output is refused with or without --force, with status 1, and
        // nothing is logged.
        const ProgramRun same = run_program(QStringList{"page", table_, "--message", "1", "-o", table_} + extra);
        EXPECT_EQ(same.status, 1);
        EXPECT_NE(same.err.find("is the table file the page is made from"), std::string::npos) << same.err;
        EXPECT_EQ(Files::read_path(table_), before);
    }
    EXPECT_TRUE(log().records.empty());

    const QString other = files_.write_table("other.tbl", default_image());
    const QByteArray other_before = Files::read_path(other);
    // Another table file is refused with status 3 because it is not a WAV file; that run is
    // logged.
    const ProgramRun run = run_program({"page", table_, "--message", "1", "-o", other});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("other.tbl: holds something other than a WAV file"), std::string::npos) << run.err;
    EXPECT_EQ(Files::read_path(other), other_before);
    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u);
    EXPECT_EQ(logged.records[0].result.rfind(other.toStdString() + ": holds something other", 0), 0u);
    // The logged report has no "saved to" because no file was saved.
    EXPECT_EQ(logged.records[0].report.find("saved to"), std::string::npos) << "logged as the user saw it";
}

TEST_F(PageCommand, ADeviceOrAPlantedPartialLinkIsNeverReplaced) {
    // A character device is refused with status 3 and stays a character device.
    const ProgramRun device = run_program({"page", table_, "--message", "1", "-o", "/dev/null"});
    EXPECT_EQ(device.status, 3);
    EXPECT_NE(device.err.find("/dev/null: is a character device"), std::string::npos) << device.err;
    struct stat facts {};
    ASSERT_EQ(::stat("/dev/null", &facts), 0);
    EXPECT_TRUE(S_ISCHR(facts.st_mode));

    // A link planted where an older version wrote its temporary file.
    const QString victim = files_.write("victim", "keep");
    // A symbolic link placed at page.wav.partial points at a file that must keep its contents.
    ASSERT_EQ(::symlink(victim.toLocal8Bit().constData(), (out_ + ".partial").toLocal8Bit().constData()), 0);
    ASSERT_EQ(page(table_, {"--message", "1"}).status, 0);
    // The run succeeds, the linked file still reads "keep", and page.wav is a WAV.
    EXPECT_EQ(Files::read_path(victim), "keep");
    EXPECT_EQ(Files::read_path(out_).left(4), "RIFF");
}

TEST_F(PageCommand, TakesALowerCaseUAsTheWindowDoesAndLogsTheBaudAskedFor) {
    const ProgramRun run = page(table_, {"--message", "u1", "--baud", "2400", "--capcode", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The lower-case u is paged as an upper-case U.
    EXPECT_EQ(multimon_decode(out_.toStdString(), 2400, true), std::vector<std::string>{multimon_line(2400, 1234, 0, "U1")});
    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u);
    // The log holds the baud rate given with --baud.
    EXPECT_EQ(logged.records[0].baud, 2400) << "the rate the page went out at, not the file's 1200";
}

TEST_F(PageCommand, NamesANonAsciiCharacterWhole) {
    const ProgramRun run = page(table_, {"--message", QString::fromUtf8("1\xC3\xA9")});
    EXPECT_EQ(run.status, 1);
    // The refusal quotes the character whole, as both of its UTF-8 bytes, upper-cased like the u
    // above.
    EXPECT_NE(run.err.find("The message cannot hold \"\xC3\x89\": a numeric pager shows"), std::string::npos) << run.err;
    EXPECT_FALSE(written());
}

TEST_F(PageCommand, APageTooLongForAWavFileIsRefusedBeforeAnyAudioIsMade) {
    // 60 addresses times 20 repeats make 1200 pages of a 1000-digit message at 192000 / 512 = 375
    // samples a bit.
    QStringList options{"--message", QString(1000, '5'), "--baud", "512", "--rate", "192000", "--repeat", "20"};
    for (int a = 0; a < 60; ++a) options += QStringList{"--address", QString::number(a)};
    const ProgramRun run = page(table_, options);
    EXPECT_EQ(run.status, 1);
    // The size is refused before any audio is made, with status 1 and no file written.
    EXPECT_NE(run.err.find("more than a WAV file can hold (4 GiB)"), std::string::npos) << run.err;
    EXPECT_FALSE(written());
}

}  // namespace
}  // namespace pagerprog::test
