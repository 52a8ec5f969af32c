// pagerprog-cli's records, the program run as a technician's script runs it
// against the simulated board on a pseudo-terminal, with its records in a
// folder of the test: the log lines of a write-verify-fail sequence, the
// backup of a read, a series stopped and continued with --continue, `log`,
// and a records folder that cannot be had or a disk that is full.

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "cli_test_support.h"
#include "disk_full.h"
#include "fault_layer.h"
#include "permissions_enforced.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "ledger/capcode_dealer.h"
#include "ledger/ledger_store.h"
#include "ledger/sqlite_ledger.h"
#include "link/usb/board_frame.h"
#include "records/log_reader.h"
#include "files/safe_save.h"
#include "trace_lines.h"

namespace pagerprog::test {
namespace {

PagerImage series_image() {
    PagerImage image = default_image();
    store_capcode(image, 0, 1234);
    store_capcode(image, 1, 500);
    return image;
}

class CliRecords : public ::testing::Test {
protected:
    void SetUp() override { board = board_on_pty(files, default_image()); }

    ProgramRun run(QStringList arguments, const QByteArray& typed = {}) {
        arguments << "--records" << records();
        if (arguments[0] != "log" && arguments[0] != "ledger") arguments << "--port" << QString::fromStdString(board->port_path());
        return run_program(arguments, typed);
    }
    QString records() const { return files.path("records"); }
    LogReading log() const { return read_log_file(records().toStdString() + "/log.csv"); }

    Files files;
    std::unique_ptr<UsbBoardSim> board;
};

TEST_F(CliRecords, ReadWriteAndAFailedVerifyAreLoggedAndBackedUp) {
    const QString settings = files.write_table("settings.tbl", series_image());
    ASSERT_EQ(run({"read", "-o", files.path("pager.tbl")}).status, 0);
    ASSERT_EQ(run({"write", settings}).status, 0);
    board->set_fault(UsbBoardFault::ChangedReadByte);
    PagerImage next_pager = series_image();
    store_capcode(next_pager, 0, 1240);
    store_capcode(next_pager, 1, 501);
    const ProgramRun failed = run({"write", files.write_table("next.tbl", next_pager)});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "written | read back:\nphrase_called_code  D0 | D1\nbytes 0x26 D0 | D1\n");
    EXPECT_EQ(failed.err, "Verify Error!\n");

    const LogReading read_back = log();
    EXPECT_TRUE(read_back.skipped.empty());
    ASSERT_EQ(read_back.records.size(), 3u);
    const LogRecord& read = read_back.records[0];
    EXPECT_EQ(read.operation, "read");
    EXPECT_EQ(read.result, "ok");
    EXPECT_EQ(read.port, board->port_path());
    EXPECT_EQ(read.table_file, "pager.tbl");
    EXPECT_EQ(read.image_hash, short_image_hash(default_image()));
    const LogRecord& written = read_back.records[1];
    EXPECT_EQ(written.operation, "write");
    EXPECT_EQ(written.result, "ok");
    EXPECT_EQ(written.table_file, "settings.tbl");
    EXPECT_EQ(written.capcodes[0], (LoggedCapcode{1234, true}));
    EXPECT_EQ(written.capcodes[1].value, 500);
    EXPECT_EQ(written.band, "137-175MHz");
    EXPECT_EQ(written.baud, 1200);
    EXPECT_EQ(written.image_hash, short_image_hash(series_image()));
    EXPECT_EQ(read_back.records[2].result, "Verify Error!");
    EXPECT_EQ(read_back.records[2].report, "written | read back:; phrase_called_code  D0 | D1; bytes 0x26 D0 | D1");

    // The backup holds the pager's bytes as they were read.
    const QStringList kept = QDir(records() + "/backups").entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QByteArray backup = Files::read_path(records() + "/backups/" + kept[0]);
    ASSERT_EQ(backup.size(), 78);
    EXPECT_EQ(Files::image_of(backup), default_image());
    EXPECT_EQ(read.report, "backup " + kept[0].toStdString());
}

TEST_F(CliRecords, ASeriesContinuedFromTheLogHandsOutNoCapcodeTwice) {
    const QString settings = files.write_table("settings.tbl", series_image());
    // Three pagers planned, the technician stops after two.
    const ProgramRun first = run({"write", settings, "--count", "3", "--auto-increase", "1,2"}, "\nq\n");
    ASSERT_EQ(first.status, 0) << first.err;
    // The next day: the same file, the series goes on.
    const ProgramRun second = run({"write", settings, "--continue", "--count", "2"}, "\n");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(second.out.starts_with("Continuing the series of settings.tbl: 1st capcode 0001236\n"
                                       "Continuing the series of settings.tbl: 2nd capcode 0000502\n"))
        << second.out;

    std::vector<std::pair<std::int32_t, std::int32_t>> handed_out;
    for (const PagerImage& image : images_written(*board))
        handed_out.emplace_back(capcode_value(image, 0), capcode_value(image, 1));
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{1234, 500}, {1235, 501}, {1236, 502},
                                                                         {1237, 503}};
    EXPECT_EQ(handed_out, expected);
    ASSERT_EQ(log().records.size(), 4u);
    EXPECT_EQ(log().records[3].operation, "batch pager");
}

// A capcode reserved and never settled (a run killed before its verify) is
// held: a series started from it is refused, naming the next free capcode.
TEST_F(CliRecords, ASeriesStartingFromAReservedCapcodeIsRefused) {
    const QString settings = files.write_table("settings.tbl", series_image());
    ASSERT_TRUE(QDir().mkpath(records()));
    {
        SqliteLedger ledger(records().toStdString() + "/" + kLedgerFileName);
        SeriesRun run;
        run.series = run.table_file = "settings.tbl";
        run.station = "bench-2";
        run.first = {1234, 500};
        run.rising = {true, false};
        CapcodeDealer dealer(ledger, run);
        ASSERT_TRUE(dealer.deal("/dev/ttyUSB7").deal);  // never settled
    }
    const ProgramRun refused = run({"write", settings, "--count", "2", "--auto-increase", "1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("capcode 1234 of series settings.tbl was dealt already; the next free capcode is 1235"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(images_written(*board).empty());
    EXPECT_EQ(SqliteLedger(records().toStdString() + "/" + kLedgerFileName).dealings("settings.tbl").size(), 1u);
}

// --force deals a capcode again: the pager holds it, and the history shows
// the earlier pager's dealing superseded.
TEST_F(CliRecords, AForcedSeriesSupersedesTheEarlierPager) {
    const QString settings = files.write_table("settings.tbl", series_image());
    ASSERT_EQ(run({"write", settings, "--count", "1", "--auto-increase", "1"}).status, 0);
    const ProgramRun forced = run({"write", settings, "--count", "1", "--auto-increase", "1", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    const std::vector<PagerImage> written = images_written(*board);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(capcode_value(written[1], 0), 1234);
    EXPECT_EQ(capcode_value(board->pager(), 0), 1234);

    const ProgramRun history = run({"ledger", "--history"});
    ASSERT_EQ(history.status, 0) << history.err;
    const std::vector<std::string> shown = lines(history.out);
    ASSERT_EQ(shown.size(), 2u) << history.out;
    EXPECT_NE(shown[0].find("  settings.tbl  1st capcode 1234  superseded  "), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("  settings.tbl  1st capcode 1234  passed  "), std::string::npos) << shown[1];
}

TEST_F(CliRecords, ContinueWithoutASeriesWritesNothing) {
    const QString settings = files.write_table("settings.tbl", series_image());
    const ProgramRun refused = run({"write", settings, "--continue"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("holds no series settings.tbl"), std::string::npos) << refused.err;
    EXPECT_TRUE(images_written(*board).empty());
}

TEST_F(CliRecords, LogShowsTheLastEntriesAndNamesLinesItCannotRead) {
    const QString settings = files.write_table("settings.tbl", series_image());
    ASSERT_EQ(run({"write", settings}).status, 0);
    {
        QFile log_file(records() + "/log.csv");
        ASSERT_TRUE(log_file.open(QIODevice::Append));
        log_file.write("edited by hand, \"oops\r\n");
    }
    ASSERT_EQ(run({"verify", settings}).status, 0);

    // The log is read from its end as far as the last entries asked for:
    // the damaged line is named once it is among them.
    const ProgramRun newest = run({"log", "--last", "1"});
    EXPECT_EQ(newest.status, 0);
    EXPECT_EQ(newest.err, "");
    const ProgramRun text = run({"log", "--last", "2"});
    EXPECT_EQ(text.status, 0);
    ASSERT_EQ(lines(text.out).size(), 2u) << text.out;
    EXPECT_EQ(lines(newest.out)[0], lines(text.out)[1]);
    EXPECT_NE(text.out.find("  verify  ok  USB "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("capcodes 1234 500(off) 1234567(off) 1234567(off)  "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(" 137-175MHz  1200 bps  settings.tbl  " + short_image_hash(series_image())),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.err.find("log.csv line 3 skipped: "), std::string::npos) << text.err;

    const ProgramRun json = run({"log", "--json"});
    EXPECT_EQ(json.status, 0);
    const QJsonObject all = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    const QJsonArray entries = all["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toObject()["operation"].toString(), "write");
    EXPECT_EQ(entries[1].toObject()["capcode1"].toString(), "1234");
    EXPECT_EQ(all["skipped"].toArray()[0].toObject()["line"].toInt(), 3);
}

// A read goes on without records; a write does not, as the capcode ledger
// that must hold the pager's capcodes first lives in that folder.
TEST_F(CliRecords, AFileInPlaceOfTheFolderIsToldOnceTheReadGoesOnAndTheWriteIsRefused) {
    files.write("records", "not a folder");
    const ProgramRun read = run({"read", "-o", files.path("pager.tbl")});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, "Read Success!\n");
    EXPECT_EQ(read.err, "Records are not being kept (production log, backups): " + records().toStdString() +
                            "/backups: the folder cannot be created: Not a directory\n");

    const QString settings = files.write_table("settings.tbl", series_image());
    const std::size_t frames = board->received_frames().size();
    const ProgramRun write = run({"write", settings});
    EXPECT_EQ(write.status, 3);
    EXPECT_EQ(write.out, "");
    EXPECT_EQ(write.err, "pagerprog-cli: " + records().toStdString() + ": the folder cannot be created: Not a directory\n");
    EXPECT_EQ(board->received_frames().size(), frames) << "the board is not touched";
    EXPECT_EQ(board->pager(), default_image());
}

TEST_F(CliRecords, AFullDiskIsToldOnceAndTheReadGoesOn) {
    const QString settings = files.write_table("settings.tbl", series_image());
    ASSERT_EQ(run({"write", settings}).status, 0);
    const QByteArray before = Files::read_path(records() + "/log.csv");
    ProgramRun read;
    {
        // The program inherits the limit: the log and a backup cannot grow.
        DiskFullAfter full(static_cast<rlim_t>(before.size()));
        read = run({"verify", settings});
    }
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, "Verify Success!\n");
    ASSERT_EQ(lines(read.err).size(), 1u) << read.err;
    EXPECT_TRUE(read.err.starts_with("Records are not being kept (production log, backups): ")) << read.err;
    EXPECT_NE(read.err.find("log.csv: File too large"), std::string::npos) << read.err;
    EXPECT_EQ(Files::read_path(records() + "/log.csv"), before);
}

// "Tessaloran", then the rest.
std::vector<std::uint8_t> frame_bytes(std::vector<std::uint8_t> rest) {
    std::vector<std::uint8_t> bytes = {0x54, 0x65, 0x73, 0x73, 0x61, 0x6C, 0x6F, 0x72, 0x61, 0x6E};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// The image in a frame of `opcode` with the bytes `before` it, summed as the
// board sums: opcode, length and payload, high byte first.
std::vector<std::uint8_t> image_frame(std::uint8_t op1, std::uint8_t op2, std::vector<std::uint8_t> before,
                                      const PagerImage& image) {
    std::vector<std::uint8_t> rest = {op1, op2};
    rest.insert(rest.end(), before.begin(), before.end());
    rest.insert(rest.end(), image.bytes().begin(), image.bytes().end());
    unsigned sum = 0;
    for (const std::uint8_t b : rest) sum += b;
    rest.push_back(static_cast<std::uint8_t>(sum >> 8));
    rest.push_back(static_cast<std::uint8_t>(sum));
    return frame_bytes(rest);
}

TEST_F(CliRecords, TheTraceOfAWholeImageWriteIsItsFramesByteForByte) {
    const QString settings = files.write_table("settings.tbl", series_image());
    const ProgramRun write = run({"write", settings, "--trace", files.path("trace.txt")});
    ASSERT_EQ(write.status, 0) << write.err;

    const std::vector<TraceLine> lines = trace_lines(files.path("trace.txt"));
    ASSERT_EQ(lines.size(), 6u);
    // What the board received is what the trace says went out.
    const std::vector<Frame> received = board->received_frames();
    ASSERT_EQ(received.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[2 * i].direction, "->");
        EXPECT_EQ(lines[2 * i].bytes, hex(received[i]));
        EXPECT_EQ(lines[2 * i + 1].direction, "<-");
    }
    EXPECT_EQ(lines[0].meaning, "5R, length 3, checksum right");
    EXPECT_TRUE(lines[1].meaning.starts_with("reply to 5R: ")) << lines[1].meaning;
    // The write: AS, payload length 0x4E, address 0x0000, the 76 bytes.
    EXPECT_EQ(lines[2].bytes, hex(image_frame(0x41, 0x53, {0x4E, 0x00, 0x00}, series_image())));
    EXPECT_EQ(lines[2].meaning, "AS, length 78, checksum right");
    EXPECT_EQ(lines[3].bytes, hex(frame_bytes({0x41, 0x53, 0x01, 0x06, 0x00, 0x9B})));
    EXPECT_EQ(lines[3].meaning, "reply to AS: AS, length 1, checksum right");
    // The verify's read of the whole image, and the image coming back.
    EXPECT_EQ(lines[4].bytes, hex(frame_bytes({0x41, 0x52, 0x03, 0x00, 0x00, 0x4C, 0x00, 0xE2})));
    EXPECT_EQ(lines[4].meaning, "AR, length 3, checksum right");
    EXPECT_EQ(lines[5].bytes, hex(image_frame(0x41, 0x52, {0x4C}, series_image())));
    EXPECT_EQ(lines[5].meaning, "reply to AR: AR, length 76, checksum right");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_LE(std::stod(lines[i - 1].time), std::stod(lines[i].time));
}

TEST_F(CliRecords, AReadWhoseSaveFailsIsLoggedWithTheReasonAndItsBackupKept) {
    InProcess cli;
    int status = -1;
    {
        // The first rename is the read image's save; the backup is put in
        // place by its own call and the log is appended to.
        FaultLayer disk_full("rename", ENOSPC);
        status = cli.run({"read", "-o", files.path("pager.tbl"), "--records", records(), "--port",
                          QString::fromStdString(board->port_path())});
        EXPECT_TRUE(disk_full.fired());
    }
    EXPECT_EQ(status, 3);
    const std::string said = files.std_path("pager.tbl") + ": No space left on device";
    EXPECT_NE(cli.err.str().find(said), std::string::npos) << cli.err.str();
    EXPECT_EQ(cli.out.str().find("Read Success!"), std::string::npos) << "no success shown for an image not saved";
    EXPECT_FALSE(QFile::exists(files.path("pager.tbl")));
    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u);
    EXPECT_EQ(logged.records[0].operation, "read");
    EXPECT_EQ(logged.records[0].result, said);
    EXPECT_EQ(QDir(records() + "/backups").entryList(QDir::Files).size(), 1) << "the pager's bytes are kept all the same";
}

// A failed read has no pager's bytes to keep: no backup, and its log line names none.
TEST_F(CliRecords, AFailedReadLeavesNoBackup) {
    board->set_fault(UsbBoardFault::HangUp);
    const ProgramRun failed = run({"read", "-o", files.path("pager.tbl")});
    EXPECT_EQ(failed.status, 3) << failed.err;
    EXPECT_FALSE(QFile::exists(files.path("pager.tbl")));
    EXPECT_TRUE(QDir(records() + "/backups").entryList(QDir::Files).isEmpty());
    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u) << logged.error;
    EXPECT_EQ(logged.records[0].operation, "read");
    EXPECT_NE(logged.records[0].result, "ok");
    EXPECT_EQ(logged.records[0].report.find("backup"), std::string::npos) << logged.records[0].report;
}

// --records naming a link to a folder keeps the records in that folder.
TEST_F(CliRecords, ALinkToAFolderKeepsTheRecordsThere) {
    const QString target = files.path("shelf");
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_TRUE(QFile::link(target, records()));
    ASSERT_EQ(run({"read", "-o", files.path("pager.tbl")}).err, "");
    EXPECT_TRUE(QFileInfo(records()).isSymLink()) << "the link stays a link";
    const LogReading logged = read_log_file(target.toStdString() + "/log.csv");
    ASSERT_EQ(logged.records.size(), 1u) << logged.error;
    EXPECT_EQ(logged.records[0].operation, "read");
    EXPECT_EQ(logged.records[0].result, "ok");
    EXPECT_EQ(QDir(target + "/backups").entryList(QDir::Files).size(), 1);
}

TEST_F(CliRecords, AFolderThatCannotBeMadeIsToldWithTheSystemsReason) {
    const QString settings = files.write_table("settings.tbl", series_image());
    const QString locked = files.path("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0555), 0);
    InProcess cli;
    int status = -1;
    {
        const PermissionsEnforced as_a_user;
        status = cli.run({"write", settings, "--records", locked + "/records", "--port",
                          QString::fromStdString(board->port_path())});
    }
    EXPECT_EQ(status, 3);
    EXPECT_EQ(cli.err.str(), "pagerprog-cli: " + locked.toStdString() + "/records: the folder cannot be created: Permission denied\n");
    EXPECT_EQ(board->pager(), default_image()) << "no pager is written that the ledger does not hold";
    ::chmod(locked.toLocal8Bit().constData(), 0755);
}

// Serials and series names are whatever was scanned or typed: `ledger`
// shows their control characters escaped, never acting on the terminal, and
// --json keeps them exact.
TEST(CliLedger, ControlCharactersAreShownEscapedAndKeptExactInJson) {
    Files files;
    const std::string records = files.std_path("records");
    ASSERT_FALSE(make_folders(records));
    const std::string series = "bench\x1b]0;owned\x07";
    const std::string serial = "SN\r1\x1b[2J\xc2\x9b" "9\\";
    {
        SqliteLedger ledger(records + "/ledger.sqlite");
        Dealing d;
        d.series = series;
        d.capcodes = {1000, std::nullopt};
        d.serial = serial;
        d.station = "bench-1";
        d.port = "/dev/ttyUSB0";
        d.table_file = "a.tbl";
        ASSERT_TRUE(ledger.reserve(d, false).reserved);
    }
    InProcess history;
    ASSERT_EQ(history.run({"ledger", "--history", "--records", files.path("records")}), 0) << history.err.str();
    InProcess summary;
    ASSERT_EQ(summary.run({"ledger", "--records", files.path("records")}), 0) << summary.err.str();
    for (const std::string& out : {history.out.str(), summary.out.str()}) {
        for (const char raw : {'\x1b', '\x07', '\r'}) EXPECT_EQ(out.find(raw), std::string::npos) << out;
        EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos) << out;
        EXPECT_NE(out.find("bench\\x1b]0;owned\\x07"), std::string::npos) << out;
        EXPECT_NE(out.find("SN\\x0d1\\x1b[2J\\u009b9\\\\"), std::string::npos) << out;
    }
    InProcess json;
    ASSERT_EQ(json.run({"ledger", "--history", "--json", "--records", files.path("records")}), 0);
    const QJsonObject dealing =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out.str())).object()["dealings"].toArray()[0].toObject();
    EXPECT_EQ(dealing["series"].toString().toStdString(), series);
    EXPECT_EQ(dealing["serial"].toString().toStdString(), serial);
}

// `--find-capcode` lists every pager that holds the capcode, risen through
// its series or enabled in any slot, and --find a serial's; one never dealt
// is said so, with its exit status.
TEST(CliLedger, FindCapcodeListsEveryPagerHoldingItAndFindASerials) {
    Files files;
    const std::string records = files.std_path("records");
    ASSERT_FALSE(make_folders(records));
    {
        SqliteLedger ledger(records + "/ledger.sqlite");
        Dealing d;
        d.series = "S";
        d.capcodes = {1001, std::nullopt};
        d.addresses = {{{1001, true}, {7, true}, {3000, false}, {0, false}}};
        d.channel = Channel{152875000, 1200};
        d.station = "bench-1";
        d.port = "/dev/ttyUSB0";
        d.table_file = "s.tbl";
        d.serial = "SN-1";
        ASSERT_TRUE(ledger.settle(ledger.reserve(d, false).id, DealingState::Passed));
        d.series = "T";
        d.capcodes = {std::nullopt, std::nullopt};
        d.kind = DealingKind::Single;
        d.addresses = {{{1001, true}, {8, true}, {0, false}, {0, false}}};
        d.channel = Channel{931012500, 2400};
        d.serial = "";
        ASSERT_TRUE(ledger.reserve(d, false).reserved);
    }
    const auto lines = [&](const QStringList& arguments, int status) {
        InProcess cli;
        EXPECT_EQ(cli.run(QStringList{"ledger"} + arguments + QStringList{"--records", files.path("records")}), status)
            << cli.err.str();
        std::vector<std::string> series;
        std::istringstream out(cli.out.str());
        for (std::string line; std::getline(out, line);) series.push_back(line.substr(line.find("  ") + 2, 1));
        return std::make_pair(series, cli.err.str());
    };
    EXPECT_EQ(lines({"--find-capcode", "1001"}, 0).first, (std::vector<std::string>{"S", "T"}));
    EXPECT_EQ(lines({"--find-capcode", "7"}, 0).first, (std::vector<std::string>{"S"}));
    EXPECT_EQ(lines({"--find-capcode", "1001", "--series", "T"}, 0).first, (std::vector<std::string>{"T"}));
    EXPECT_EQ(lines({"--find", "SN-1"}, 0).first, (std::vector<std::string>{"S"}));
    EXPECT_EQ(lines({"--find-capcode", "3000"}, 1),
              std::make_pair(std::vector<std::string>{}, std::string("pagerprog-cli: capcode 3000 was never dealt\n")));
}

// A production log that cannot be read stops every command that needs the
// ledger, naming the command that starts without it; after that command the
// ledger is used as any other.
TEST(CliLedger, AnUnreadableLogStopsTheLedgerUntilStartWithoutLog) {
    Files files;
    const std::string records = files.std_path("records");
    ASSERT_FALSE(make_folders(records));
    ASSERT_EQ(::mkfifo((records + "/log.csv").c_str(), 0600), 0);
    InProcess stopped;
    EXPECT_EQ(stopped.run({"ledger", "--records", files.path("records")}), 3);
    EXPECT_NE(stopped.err.str().find(records + "/log.csv: cannot be read: is a FIFO, not a regular file; the capcodes "
                                     "of the pagers it lists would be dealt again without it: make it readable, or "
                                     "start the ledger without it with pagerprog-cli ledger start-without-log"),
              std::string::npos) << stopped.err.str();
    InProcess started;
    EXPECT_EQ(started.run({"ledger", "start-without-log", "--records", files.path("records")}), 0) << started.err.str();
    EXPECT_EQ(started.out.str(), "capcode ledger " + records + "/ledger.sqlite is ready\n");
    InProcess shown;
    EXPECT_EQ(shown.run({"ledger", "--records", files.path("records")}), 0) << shown.err.str();
    EXPECT_EQ(shown.out.str(), "");
}

// A reservation whose program is still writing its pager is that program's
// to settle: `ledger settle` refuses it, naming where it is being written,
// and takes it once that program has gone.
TEST(CliLedger, AReservationBeingWrittenIsNotSettledByHand) {
    Files files;
    const std::string records = files.std_path("records");
    ASSERT_FALSE(make_folders(records));
    Dealing d;
    d.series = "bench.tbl";
    d.capcodes = {1003, std::nullopt};
    d.station = station_name();
    d.port = "/dev/ttyUSB0";
    d.table_file = "bench.tbl";
    const QStringList settle = {"ledger", "settle", "--series", "bench.tbl", "--capcode", "1003",
                                "--as", "failed", "--records", files.path("records")};
    auto writer = std::make_unique<SqliteLedger>(records + "/ledger.sqlite");
    ASSERT_TRUE(writer->reserve(d, false).reserved);

    InProcess refused;
    EXPECT_EQ(refused.run(settle), 1);
    EXPECT_EQ(refused.err.str(), "pagerprog-cli: capcode 1003 of series bench.tbl is not settled by hand: its pager is being written "
                                 "at this moment on " + station_name() + " /dev/ttyUSB0 by process " +
                                 std::to_string(::getpid()) + ", which settles it after the pager's verify\n");
    EXPECT_EQ(SqliteLedger(records + "/ledger.sqlite").dealings("bench.tbl").at(0).state, DealingState::Reserved);

    writer.reset();  // the writing program has gone
    InProcess settled;
    EXPECT_EQ(settled.run(settle), 0) << settled.err.str();
    EXPECT_EQ(settled.out.str(), "capcode 1003 of series bench.tbl settled as failed\n");
    EXPECT_EQ(SqliteLedger(records + "/ledger.sqlite").dealings("bench.tbl").at(0).state, DealingState::Failed);
}

}  // namespace
}  // namespace pagerprog::test
