// The window's records on a real records folder, with the simulated board on
// a pseudo-terminal: a line in the production log for each operation, a
// backup of each image read, the verify report behind "Verify Error!", the
// Records menu, and a folder that cannot be written stopping nothing.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

#include "programming_fixture.h"
#include "records/log_reader.h"
#include "ui/test_page_dialog.h"
#include "ui/window_records.h"
#include "ledger/pager_channel.h"
#include "ledger/sqlite_ledger.h"
#include "model/window_synth.h"
#include "records/log_record.h"
#include "ui/ledger_window.h"

namespace pagerprog::test {
namespace {

class WindowRecordsTest : public UsbProgramming {
protected:
    WindowRecordsTest() { records_folder = records_dir.filePath("records"); }

    LogReading log() const { return read_log_file(records_folder.toStdString() + "/log.csv"); }
    QStringList backups() const { return QDir(records_folder + "/backups").entryList(QDir::Files, QDir::Name); }
    QByteArray backup(const QString& name) const {
        QFile file(records_folder + "/backups/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void choose(const char* action) { form->findChild<QAction*>(action)->trigger(); }

    QTemporaryDir records_dir;
};

QByteArray bytes_of(const PagerImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.bytes().data()), kImageSize);
}

// The window's batch mode deals through the capcode ledger: each pager
// reserved and settled with its port; the same capcodes again are refused
// until the series is continued; the Records menu shows the series.
TEST_F(WindowRecordsTest, BatchWritingDealsThroughTheCapcodeLedger) {
    const auto batch_of_two = [this] {
        std::vector<std::int32_t> written;
        run_when_waiting([&] {
            Form2& w = programmer->form2();
            for (int i = 0; i < 2; ++i) {
                QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Return);
                written.push_back(capcode_value(board->pager(), 0));
            }
            QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        });
        press(Qt::Key_F4);
        return written;
    };
    store_capcode(image(), 0, 1000);
    model().init_ctl();
    click("optAuto1");
    write_mode();
    EXPECT_EQ(batch_of_two(), (std::vector<std::int32_t>{1000, 1001}));
    const std::vector<Dealing> dealt = SqliteLedger(records_folder.toStdString() + "/ledger.sqlite").dealings("");
    ASSERT_EQ(dealt.size(), 2u);
    for (const Dealing& d : dealt) {
        EXPECT_EQ(d.state, DealingState::Passed);
        EXPECT_EQ(d.port, board->port_path());
        EXPECT_FALSE(d.capcodes[1]) << "the 2nd capcode does not rise";
    }

    // The same capcodes again: refused, the pager untouched.
    store_capcode(image(), 0, 1000);
    model().init_ctl();
    const std::size_t frames = board->received_frames().size();
    sink.shown.clear();
    batch_of_two();
    EXPECT_EQ(board->received_frames().size(), frames);
    ASSERT_FALSE(sink.texts().empty());
    EXPECT_TRUE(sink.texts().front().starts_with("capcode 1000 of series ")) << sink.texts().front();

    choose("mnuContinueLastSeries");
    EXPECT_EQ(text("txtAddr(0)"), "0001002");
    WindowRecords& records = programmer->records();
    EXPECT_NE(records.capcode_ledger_text().find("Series default.tbl: next 1st capcode 1002; 2 passed, 0 failed, 0 unsettled"),
              std::string::npos)
        << records.capcode_ledger_text();

    // The continued series writes on from there.
    sink.shown.clear();
    EXPECT_EQ(batch_of_two(), (std::vector<std::int32_t>{1002, 1003}));
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Write Success!", "Write Success!"}));
    const std::vector<Dealing> continued = SqliteLedger(records_folder.toStdString() + "/ledger.sqlite").dealings("");
    ASSERT_EQ(continued.size(), 4u);
    for (std::size_t i = 0; i < continued.size(); ++i) {
        EXPECT_EQ(continued[i].capcodes[0], 1000 + static_cast<std::int32_t>(i));
        EXPECT_EQ(continued[i].state, DealingState::Passed);
    }
    EXPECT_EQ(text("txtAddr(0)"), "1004");
}

// A pager written on its own holds every enabled capcode of its image on its
// channel: a second pager with them is written only when the technician
// answers that it replaces the first (or is the first written again), and
// the first is then marked superseded.
TEST_F(WindowRecordsTest, AWriteOnItsOwnHoldsItsCapcodesAndASecondAsksFirst) {
    write_mode();
    press(Qt::Key_F4);
    ASSERT_EQ(sink.texts(), (std::vector<std::string>{"Write Success!"}));
    const std::string ledger_file = records_folder.toStdString() + "/ledger.sqlite";
    std::vector<Dealing> dealt = SqliteLedger(ledger_file).dealings("");
    ASSERT_EQ(dealt.size(), 1u);
    EXPECT_EQ(dealt[0].kind, DealingKind::Single);
    EXPECT_EQ(dealt[0].state, DealingState::Passed);
    EXPECT_EQ(dealt[0].port, board->port_path());
    for (int k = 0; k < 4; ++k) EXPECT_EQ(dealt[0].addresses[static_cast<std::size_t>(k)].capcode, capcode_value(image(), k));
    ASSERT_TRUE(dealt[0].channel);
    EXPECT_GT(dealt[0].channel->frequency_hz, 0);

    // A second pager, the answer no: the board is not touched.
    const std::size_t frames = board->received_frames().size();
    sink.shown.clear();
    press(Qt::Key_F4);
    ASSERT_EQ(sink.questions.size(), 1u);
    const std::string held = "capcode " + std::to_string(capcode_value(image(), 0)) + " is held on ";
    EXPECT_TRUE(sink.questions[0].starts_with(held)) << sink.questions[0];
    EXPECT_NE(sink.questions[0].find("Write it all the same into a pager that replaces that one"), std::string::npos);
    EXPECT_TRUE(sink.shown.empty()) << sink.texts().front();
    EXPECT_EQ(board->received_frames().size(), frames);
    EXPECT_EQ(SqliteLedger(ledger_file).dealings("").size(), 1u);

    // The answer yes: written, the first pager superseded.
    sink.answers = {true};
    choose("mnuWrite");
    EXPECT_EQ(sink.questions.size(), 2u);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Write Success!"}));
    dealt = SqliteLedger(ledger_file).dealings("");
    ASSERT_EQ(dealt.size(), 2u);
    EXPECT_EQ(dealt[0].state, DealingState::Superseded);
    EXPECT_EQ(dealt[1].state, DealingState::Passed);
}

// "Keep Each Pager's Capcodes": each Write reads the pager on the board and
// writes the window's image into it with the pager's own password, capcodes
// and enable flags (bytes 0x04 to 0x17); the ledger holds it on the window's
// channel in place of its entry on its old one, and a pager whose kept
// capcode another pager holds on the window's channel is read, not written.
TEST_F(WindowRecordsTest, KeepingEachPagersCapcodesWritesTheWindowsImageAroundThem) {
    ASSERT_TRUE(QDir().mkpath(records_folder));
    const std::string ledger_file = records_folder.toStdString() + "/ledger.sqlite";
    const PagerImage template_image = image();
    const Channel window_channel = channel_of(template_image, synth_of(model()));
    PagerImage fleet_pager = band0_pager();  // 931.0125 MHz, 1200 baud, capcode 4321
    store_capcode(fleet_pager, 1, 4400);
    for (int i = 0x04; i < 0x08; ++i) fleet_pager[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x10 + i);
    const Channel old_channel{931012500, 1200};
    ASSERT_EQ(channel_of(fleet_pager, synth_after_reading(model(), fleet_pager)), old_channel);
    Dealing earlier = single_write_pager("old.tbl", fleet_pager, {}, "COM9");
    earlier.channel = old_channel;
    PagerImage blocked_pager = fleet_pager;
    store_capcode(blocked_pager, 0, 5555);
    Dealing holder = single_write_pager("other.tbl", blocked_pager, {}, "COM8");
    holder.addresses = {PagerAddress{5555, true}, {}, {}, {}};
    holder.channel = window_channel;
    {
        SqliteLedger ledger(ledger_file);
        ASSERT_TRUE(ledger.reserve(earlier, false).reserved);
        ledger.settle(1, DealingState::Passed);
        ASSERT_TRUE(ledger.reserve(holder, false).reserved);
        ledger.settle(2, DealingState::Passed);
    }

    click("optAuto1");
    ASSERT_TRUE(model().auto_increase(0));
    choose("mnuKeepEachPagersCapcodes");
    EXPECT_TRUE(form->findChild<QAction*>("mnuKeepEachPagersCapcodes")->isChecked());
    EXPECT_FALSE(model().auto_increase(0)) << "a kept capcode does not rise";
    board->set_pager(fleet_pager);
    write_mode();
    std::size_t mark = board->received_frames().size();
    press(Qt::Key_F4);

    PagerImage expected = template_image;
    for (std::size_t i = 0x04; i < 0x18; ++i) expected[i] = fleet_pager[i];
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Read Success!", "Write Success!"}));
    EXPECT_EQ(bytes_of(board->pager()), bytes_of(expected));
    std::vector<Frame> frames = board->received_frames();
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(mark));
    EXPECT_EQ(opcodes(frames), (std::vector<std::string>{"AR", "AS", "AR"}));
    EXPECT_EQ(image(), template_image) << "the window keeps its own image";
    std::vector<Dealing> dealt = SqliteLedger(ledger_file).dealings("");
    ASSERT_EQ(dealt.size(), 3u);
    EXPECT_EQ(dealt[0].state, DealingState::Superseded);
    EXPECT_EQ(dealt[2].kind, DealingKind::Update);
    EXPECT_EQ(dealt[2].state, DealingState::Passed);
    EXPECT_EQ(dealt[2].channel, window_channel);
    EXPECT_EQ(dealt[2].addresses, addresses_of(fleet_pager));
    EXPECT_EQ(dealt[2].port, board->port_path());
    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 2u);
    EXPECT_EQ(logged.records[0].operation, "read");
    EXPECT_EQ(logged.records[0].image_hash, short_image_hash(fleet_pager));
    EXPECT_EQ(logged.records[1].operation, "write");
    EXPECT_EQ(logged.records[1].image_hash, short_image_hash(expected));
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(backup(backups()[0]).left(kImageSize), bytes_of(fleet_pager));

    // 5555 is another pager's on the window's channel: read, never written.
    board->set_pager(blocked_pager);
    sink.shown.clear();
    mark = board->received_frames().size();
    press(Qt::Key_F4);
    frames = board->received_frames();
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(mark));
    EXPECT_EQ(opcodes(frames), std::vector<std::string>{"AR"});
    EXPECT_EQ(board->pager(), blocked_pager);
    ASSERT_EQ(sink.texts().size(), 2u);
    EXPECT_TRUE(sink.texts()[1].starts_with("capcode 5555 is held on ")) << sink.texts()[1];
    EXPECT_TRUE(sink.texts()[1].ends_with(kUpdateRefused)) << sink.texts()[1];
    EXPECT_EQ(SqliteLedger(ledger_file).dealings("").size(), 3u);
    EXPECT_EQ(image(), template_image);

    // A batch with capcodes rising is no update: refused before any pager.
    activate();
    QTest::mouseClick(get<QWidget>("ModifyOpt"), Qt::LeftButton, {}, QPoint(6, 6));
    click("optAuto1");
    ASSERT_TRUE(model().auto_increase(0));
    write_mode();
    sink.shown.clear();
    mark = board->received_frames().size();
    run_when_waiting([&] {
        QTest::mouseClick(programmer->form2().cmdWrite, Qt::LeftButton);
        QTest::mouseClick(programmer->form2().cmdExit, Qt::LeftButton);
    });
    press(Qt::Key_F4);
    EXPECT_EQ(board->received_frames().size(), mark);
    ASSERT_EQ(sink.texts().size(), 1u);
    EXPECT_TRUE(sink.texts()[0].starts_with("Each pager keeps its own capcodes")) << sink.texts()[0];
}

// "Deal From a Customer's List": the window's batch writes the list's
// capcodes in its order, each pager with its holder in the ledger, and
// stops at the list's end; a list that repeats a capcode is refused whole.
TEST_F(WindowRecordsTest, ACustomersListIsDealtByTheBatchInItsOrder) {
    const QString list_path = records_dir.filePath("order-17.csv");
    const auto write_list = [&](const char* text) {
        QFile file(list_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    programmer->records().set_list_chooser([&] { return std::optional<std::string>(list_path.toStdString()); });

    write_list("capcode1,capcode2,holder\r\n3000,7000,Ward 3\r\n2990,,\"Smith, J.\"\r\n3000,,again\r\n");
    store_capcode(image(), 1, 8000);
    model().init_ctl();
    choose("mnuDealFromCustomersList");
    ASSERT_EQ(sink.texts().size(), 1u);
    EXPECT_EQ(sink.texts()[0], "line 4 of the list repeats capcode 3000 of line 2") << sink.texts()[0];
    EXPECT_FALSE(model().auto_increase(0));

    write_list("capcode1,capcode2,holder\r\n3000,7000,Ward 3\r\n2990,,\"Smith, J.\"\r\n");
    sink.shown.clear();
    choose("mnuDealFromCustomersList");
    EXPECT_TRUE(sink.shown.empty()) << sink.texts().front();
    EXPECT_TRUE(model().auto_increase(0));
    EXPECT_TRUE(model().auto_increase(1));
    EXPECT_EQ(text("txtAddr(0)"), "0003000");
    write_mode();
    std::vector<CapcodePair> written;
    std::size_t frames_at_end = 0;
    run_when_waiting([&] {
        Form2& w = programmer->form2();
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(w.cmdWrite, Qt::LeftButton);
            written.push_back({capcode_value(board->pager(), 0), capcode_value(board->pager(), 1)});
        }
        frames_at_end = board->received_frames().size();
        QTest::mouseClick(w.cmdWrite, Qt::LeftButton);
        EXPECT_EQ(board->received_frames().size(), frames_at_end) << "the list has ended";
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    });
    press(Qt::Key_F4);

    EXPECT_EQ(written, (std::vector<CapcodePair>{{3000, 7000}, {2990, 8000}}));
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Write Success!", "Write Success!",
                                                      "every pager of the list is written"}));
    const std::vector<Dealing> dealt = SqliteLedger(records_folder.toStdString() + "/ledger.sqlite").dealings("");
    ASSERT_EQ(dealt.size(), 2u);
    EXPECT_EQ(dealt[0].holder, "Ward 3");
    EXPECT_EQ(dealt[1].holder, "Smith, J.");
    for (const Dealing& d : dealt) {
        EXPECT_EQ(d.kind, DealingKind::List);
        EXPECT_EQ(d.state, DealingState::Passed);
        EXPECT_EQ(d.series, "default.tbl");
    }
}

// A pager left reserved (the program killed in the middle of its write) is
// read back from the ledger window through the window's board and settled
// by what it holds, once the technician agrees.
TEST_F(WindowRecordsTest, ALeftReservedPagerIsReadBackAndSettledByWhatItHolds) {
    ASSERT_TRUE(QDir().mkpath(records_folder));
    const std::string ledger_file = records_folder.toStdString() + "/ledger.sqlite";
    const PagerImage attached = band0_pager();
    Dealing holds;
    holds.series = "crash";
    holds.kind = DealingKind::Single;
    holds.addresses = addresses_of(attached);
    holds.channel = Channel{93101250, 1200};
    holds.serial = "PG-HOLDS";
    Dealing other = holds;
    other.addresses[0].capcode += 1;
    other.channel = Channel{15300000, 1200};
    other.serial = "PG-OTHER";
    {
        SqliteLedger ledger(ledger_file);
        ASSERT_TRUE(ledger.reserve(holds, false).reserved);
        ASSERT_TRUE(ledger.reserve(other, false).reserved);
    }
    board->set_pager(attached);
    const PagerImage before = image();
    choose("mnuCapcodeLedger");
    LedgerWindow* window = programmer->records().ledger_window();
    ASSERT_NE(window, nullptr);
    auto* view = window->findChild<QTableView*>();
    auto* read_back = window->findChild<QPushButton*>("cmdReadBack");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(read_back, nullptr);

    const std::string first = std::to_string(holds.addresses[0].capcode);
    const std::string second = std::to_string(other.addresses[0].capcode);
    sink.shown.clear();
    view->selectRow(0);
    ASSERT_TRUE(read_back->isEnabled());
    sink.answers = {true};
    QTest::mouseClick(read_back, Qt::LeftButton);
    view->selectRow(1);
    sink.answers = {true};
    QTest::mouseClick(read_back, Qt::LeftButton);

    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Read Success!", "Read Success!"}));
    ASSERT_EQ(sink.questions.size(), 2u);
    EXPECT_EQ(sink.questions[0], "The pager read back holds the capcodes reserved as capcode " + first +
                                     " of series crash: settle it as passed?");
    EXPECT_EQ(sink.questions[1], "The pager read back does not hold the capcodes reserved as capcode " + second +
                                     " of series crash: settle it as failed?");
    const std::vector<Dealing> settled = SqliteLedger(ledger_file).dealings("crash");
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_EQ(settled[0].state, DealingState::Passed);
    EXPECT_EQ(settled[1].state, DealingState::Failed);
    EXPECT_EQ(image(), before) << "the window's own image is not touched";
}

// A barcode scanner types each pager's serial into the batch window and
// presses Enter: the serial is kept with the pager's capcodes in the ledger,
// and a pager scanned twice is refused with the capcode it already holds.
TEST_F(WindowRecordsTest, ScannedSerialsAreKeptWithTheirCapcodes) {
    store_capcode(image(), 0, 1000);
    model().init_ctl();
    click("optAuto1");
    write_mode();
    std::vector<std::int32_t> written;
    std::size_t frames_before_refusals = 0;
    std::size_t frames_after_refusals = 0;
    run_when_waiting([&] {
        Form2& w = programmer->form2();
        EXPECT_TRUE(w.chkScanSerial->isVisible());
        EXPECT_FALSE(w.txtSerial->isVisible()) << "no serial entry until scanning is asked for";
        QTest::mouseClick(w.chkScanSerial, Qt::LeftButton);
        ASSERT_TRUE(w.txtSerial->isVisible());
        const auto scan = [&](const char* serial) {
            QTest::keyClicks(w.focusWidget(), serial);
            QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        };
        scan("SN-0001");
        written.push_back(capcode_value(board->pager(), 0));
        scan("SN-0002");
        written.push_back(capcode_value(board->pager(), 0));
        frames_before_refusals = board->received_frames().size();
        scan("SN-0001");
        scan("");  // Enter before anything was scanned
        frames_after_refusals = board->received_frames().size();
        EXPECT_EQ(w.txtSerial->text(), "");
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    });
    press(Qt::Key_F4);

    EXPECT_EQ(written, (std::vector<std::int32_t>{1000, 1001}));
    EXPECT_EQ(frames_after_refusals, frames_before_refusals) << "a refused pager is not written";
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Write Success!", "Write Success!",
                                                      "serial SN-0001 is already in series default.tbl with capcode 1000",
                                                      "Scan the pager's serial number, then Write."}));
    const std::vector<Dealing> dealt = SqliteLedger(records_folder.toStdString() + "/ledger.sqlite").dealings("");
    ASSERT_EQ(dealt.size(), 2u);
    EXPECT_EQ(dealt[0].serial, "SN-0001");
    EXPECT_EQ(dealt[0].capcodes[0], 1000);
    EXPECT_EQ(dealt[1].serial, "SN-0002");
    EXPECT_EQ(dealt[1].capcodes[0], 1001);
    for (const Dealing& d : dealt) EXPECT_EQ(d.state, DealingState::Passed);
}

// When the programming window closes after a batch, the labels of the
// pagers it wrote are offered; a "yes" opens them in the print preview.
TEST_F(WindowRecordsTest, AfterABatchTheLabelsOfItsPagersAreOffered) {
    const auto batch_of = [this](int pagers) {
        run_when_waiting([this, pagers] {
            Form2& w = programmer->form2();
            for (int i = 0; i < pagers; ++i) QTest::mouseClick(w.cmdWrite, Qt::LeftButton);
            QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        });
        press(Qt::Key_F4);
    };
    int previewed = -1;
    auto* poll = new QTimer(form.get());
    QObject::connect(poll, &QTimer::timeout, [&previewed] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview) return;
        previewed = preview->findChild<QPrintPreviewWidget*>()->pageCount();
        preview->reject();
    });
    poll->start(5);

    store_capcode(image(), 0, 1000);
    model().init_ctl();
    click("optAuto1");
    write_mode();
    sink.answers = {true};
    batch_of(2);
    EXPECT_EQ(sink.questions, (std::vector<std::string>{"Print the labels of the 2 pagers just written?"}));
    EXPECT_EQ(previewed, 1) << "two labels on one sheet";

    previewed = -1;
    sink.questions.clear();
    batch_of(1);
    EXPECT_EQ(sink.questions, (std::vector<std::string>{"Print the labels of the pager just written?"}));
    EXPECT_EQ(previewed, -1) << "declined";

    sink.questions.clear();
    press(Qt::Key_F3);  // a read writes no pager
    EXPECT_TRUE(sink.questions.empty());
    poll->stop();
}

// Read, write, then a write whose read-back differs.
TEST_F(WindowRecordsTest, ReadWriteAndAFailedVerifyAreLoggedBackedUpAndReported) {
    board->set_pager(band0_pager());
    press(Qt::Key_F3);
    write_mode();
    press(Qt::Key_F4);
    board->set_fault(UsbBoardFault::ChangedReadByte);
    sink.answers = {true};  // the same pager written again
    press(Qt::Key_F4);

    ASSERT_EQ(sink.texts(), (std::vector<std::string>{"Read Success!", "Write Success!", "Verify Error!"}));
    // The box keeps its text and icon; the report is its detailed text.
    const RecordingSink::Shown& error = sink.shown.back();
    EXPECT_EQ(error.icon, MessageSink::Icon::Warning);
    // In the window's words: the field by the caption it is shown under.
    EXPECT_EQ(error.details, "written | read back:\nCode Of Phrase Called  D0 | D1\nbytes 0x26 D0 | D1");

    const LogReading read_back = log();
    EXPECT_TRUE(read_back.skipped.empty());
    ASSERT_EQ(read_back.records.size(), 3u);
    const LogRecord& read = read_back.records[0];
    EXPECT_EQ(read.operation, "read");
    EXPECT_EQ(read.result, "ok");
    EXPECT_EQ(read.link, "USB");
    EXPECT_EQ(read.port, board->port_path());
    EXPECT_EQ(read.capcodes[0].value, 4321);
    EXPECT_EQ(read.band, "929-932MHz");
    EXPECT_EQ(read.frequency, "93101250");
    EXPECT_EQ(read.image_hash, short_image_hash(band0_pager()));
    EXPECT_EQ(read_back.records[1].operation, "write");
    EXPECT_EQ(read_back.records[1].result, "ok");
    EXPECT_EQ(read_back.records[1].image_hash, short_image_hash(band0_pager()));
    EXPECT_EQ(read_back.records[2].result, "Verify Error!");
    EXPECT_EQ(read_back.records[2].report, "written | read back:; phrase_called_code  D0 | D1; bytes 0x26 D0 | D1");

    // The backup is the pager's memory as read, in a table file of 78 bytes.
    const QStringList kept = backups();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].endsWith("-0004321.tbl")) << kept[0].toStdString();
    const QByteArray saved = backup(kept[0]);
    ASSERT_EQ(saved.size(), 78);
    EXPECT_EQ(saved.left(kImageSize), bytes_of(band0_pager()));
    EXPECT_EQ(read.report, "backup " + kept[0].toStdString());
}

TEST_F(WindowRecordsTest, BackUpBeforeWritingKeepsTheOldImageWithoutAWord) {
    board->set_pager(band0_pager());
    choose("mnuBackUpBeforeWriting");
    write_mode();
    press(Qt::Key_F4);

    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Write Success!"});
    EXPECT_EQ(opcodes(board->received_frames()), (std::vector<std::string>{"5R", "AR", "AS", "AR"}));
    EXPECT_EQ(board->pager(), image());
    const QStringList kept = backups();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(backup(kept[0]).left(kImageSize), bytes_of(band0_pager()));
    ASSERT_EQ(log().records.size(), 1u);
    EXPECT_EQ(log().records[0].report, "backup before writing " + kept[0].toStdString());
}

// A series of two, the window closed, a new one opened: the series goes on
// from the log and no capcode is handed out twice.
TEST_F(WindowRecordsTest, ContinueLastSeriesAfterTheWindowWasClosed) {
    const auto write_series = [this](int pagers) {
        run_when_waiting([this, pagers] {
            Form2& w = programmer->form2();
            for (int i = 0; i < pagers; ++i) QTest::mouseClick(w.cmdWrite, Qt::LeftButton);
            QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        });
        press(Qt::Key_F4);
    };
    store_capcode(image(), 0, 1000);
    model().init_ctl();
    click("optAuto1");
    write_mode();
    write_series(2);

    programmer.reset();
    form.reset();
    ProgrammerBackends backends;
    backends.port_list = &ports;
    backends.records_folder = records_folder;
    start_with(LinkKind::Usb, backends);
    EXPECT_NE(text("txtAddr(0)"), "0001002");
    choose("mnuContinueLastSeries");
    EXPECT_EQ(text("txtAddr(0)"), "0001002");
    EXPECT_TRUE(check("optAuto1")->isChecked());
    write_mode();
    write_series(1);

    std::vector<std::int32_t> handed_out;
    for (const LogRecord& r : log().records) {
        EXPECT_EQ(r.operation, "batch pager");
        EXPECT_EQ(r.auto_increase, (std::array<bool, 2>{true, false}));
        handed_out.push_back(r.capcodes[0].value);
    }
    EXPECT_EQ(handed_out, (std::vector<std::int32_t>{1000, 1001, 1002}));
    EXPECT_EQ(capcode_value(board->pager(), 0), 1002);
}

// The test page played from the window is logged in the folder the window
// was given, not the one the environment names, and the environment is left
// as it was. ALSA's "file" device stands in for the sound card.
TEST_F(WindowRecordsTest, TheTestPageIsLoggedInTheWindowsRecordsFolder) {
    const QByteArray environment_folder = qgetenv(kRecordsEnvironment);
    ASSERT_FALSE(environment_folder.isEmpty());
    ASSERT_NE(QString::fromUtf8(environment_folder), records_folder);
    {
        QFile config(records_dir.filePath("asound.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("pcm.!default { type file; file \"" + QFile::encodeName(records_dir.filePath("heard.raw")) +
                     "\"; format raw; slave { pcm { type null } } }\n");
    }
    const QByteArray saved_alsa = qgetenv("ALSA_CONFIG_PATH");
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(records_dir.filePath("asound.conf")));
    bool played = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TestPageDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdPlay"), Qt::LeftButton);
        played = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    choose("mnuTestPage");
    if (saved_alsa.isNull())
        qunsetenv("ALSA_CONFIG_PATH");
    else
        qputenv("ALSA_CONFIG_PATH", saved_alsa);

    ASSERT_TRUE(played);
    ASSERT_EQ(log().records.size(), 1u);
    EXPECT_EQ(log().records[0].operation, "page");
    EXPECT_EQ(log().records[0].result, "ok");
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(environment_folder) + "/log.csv"));
    EXPECT_EQ(qgetenv(kRecordsEnvironment), environment_folder);
}

TEST_F(WindowRecordsTest, OpenRecordsFolderMakesItAndShowsIt) {
    QString shown;
    programmer->records().set_folder_opener([&](const QString& folder) {
        shown = folder;
        return true;
    });
    choose("mnuOpenRecordsFolder");
    EXPECT_EQ(shown, records_folder);
    EXPECT_TRUE(QFileInfo(records_folder).isDir());
}

TEST_F(WindowRecordsTest, TheAddedMenusStandAfterTheProgramsOwnAndBeforeHelp) {
    QStringList titles;
    for (QAction* action : form->menuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"File", "Pager", "Records", "Test", "Help"}));
    QStringList entries;
    for (QAction* action : form->findChild<QMenu*>("mnuRecords")->actions())
        if (!action->isSeparator()) entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Continue Last Series", QString::fromUtf8("Deal From a Customer's List\u2026"),
                                    "Capcode Ledger", QString::fromUtf8("Print Labels\u2026"),
                                    QString::fromUtf8("Hand-Over Sheet\u2026"), "Open Records Folder",
                                    "Keep Each Pager's Capcodes", "Back Up Before Writing"}));
    EXPECT_FALSE(form->findChild<QAction*>("mnuKeepEachPagersCapcodes")->isChecked());
    EXPECT_FALSE(form->findChild<QAction*>("mnuBackUpBeforeWriting")->isChecked());
}

// A file stands where the records folder should be made.
class UnwritableRecordsTest : public UsbProgramming {
protected:
    UnwritableRecordsTest() {
        QFile in_the_way(records_dir.filePath("records"));
        EXPECT_TRUE(in_the_way.open(QIODevice::WriteOnly));
        records_folder = records_dir.filePath("records/inner");
    }
    QTemporaryDir records_dir;
};

// Reads run and the user is told once; a write is refused, said why, as the
// capcode ledger that must hold the pager's capcodes first lives there.
TEST_F(UnwritableRecordsTest, ReadsRunTheUserIsToldOnceAndAWriteIsRefused) {
    board->set_pager(band0_pager());
    press(Qt::Key_F3);
    press(Qt::Key_F3);
    write_mode();
    const std::size_t frames = board->received_frames().size();
    press(Qt::Key_F4);

    ASSERT_EQ(sink.shown.size(), 4u) << last_message();
    EXPECT_EQ(sink.shown[0].text, "Read Success!");
    EXPECT_EQ(sink.shown[1].text.rfind("Records are not being kept (production log, backups): ", 0), 0u)
        << sink.shown[1].text;
    EXPECT_NE(sink.shown[1].text.find(records_folder.toStdString()), std::string::npos);
    EXPECT_EQ(sink.shown[1].icon, MessageSink::Icon::Warning);
    EXPECT_EQ(sink.shown[2].text, "Read Success!");
    EXPECT_EQ(sink.shown[3].text, records_folder.toStdString() + ": the folder cannot be created: Not a directory");
    EXPECT_EQ(sink.shown[3].icon, MessageSink::Icon::Warning);
    EXPECT_EQ(board->received_frames().size(), frames) << "the pager is not touched";
    EXPECT_EQ(image(), band0_pager());
}

}  // namespace
}  // namespace pagerprog::test
