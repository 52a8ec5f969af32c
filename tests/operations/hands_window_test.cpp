// The programming window and the records under a technician's hands, on the
// simulated board: Enter on the batch window's buttons, the details of a
// failed verify, a records folder the desktop cannot show, and the reason a
// port does not open while a wire trace is kept.

#include <QAction>
#include <QFile>
#include <QMessageBox>

#include "programming_fixture.h"
#include "fixed_ports.h"
#include "records/log_reader.h"
#include "ui/window_records.h"

namespace pagerprog::test {
namespace {

// ---------------------------------------------------------------- Enter in the batch window

struct EnterOn {
    const char* button;  // focused when Enter is pressed
    int pagers_written;  // by that Enter
    bool window_closes;
};

void PrintTo(const EnterOn& e, std::ostream* os) { *os << e.button; }

class EnterInBatchWindow : public UsbProgramming, public ::testing::WithParamInterface<EnterOn> {};

TEST_P(EnterInBatchWindow, DoesWhatTheFocusedButtonSays) {
    const EnterOn& e = GetParam();
    store_capcode(image(), 0, 1000);
    model().init_ctl();
    click("optAuto1");
    write_mode();
    const PagerImage pager_before = board->pager();
    bool still_open = false;
    run_when_waiting([&] {
        Form2& w = programmer->form2();
        QPushButton* focused_button = std::string(e.button) == "cmdExit" ? w.cmdExit : w.cmdWrite;
        focused_button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused_button, Qt::Key_Return);
        QCoreApplication::processEvents();
        still_open = w.isVisible();
        if (still_open) QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    });
    press(Qt::Key_F4);

    EXPECT_EQ(still_open, !e.window_closes);
    std::vector<std::string> written;
    for (const std::string& op : opcodes(board->received_frames()))
        if (op == "AS") written.push_back(op);
    EXPECT_EQ(static_cast<int>(written.size()), e.pagers_written);
    if (e.pagers_written)
        EXPECT_EQ(capcode_value(board->pager(), 0), 1000);
    else
        EXPECT_EQ(board->pager(), pager_before);
    EXPECT_EQ(capcode_value(image(), 0), 1000 + e.pagers_written);
    EXPECT_EQ(sink.texts(), std::vector<std::string>(static_cast<std::size_t>(e.pagers_written), "Write Success!"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, EnterInBatchWindow,
                         ::testing::Values(EnterOn{"cmdExit", 0, true}, EnterOn{"cmdWrite", 1, false}),
                         [](const auto& info) { return std::string(info.param.button); });

// ---------------------------------------------------------------- the details of a failed verify

class VerifyDetails : public UsbProgramming {
protected:
    VerifyDetails() { records_folder = records_dir.filePath("records"); }
    QTemporaryDir records_dir;
};

// The board answers with the lowest bit of byte 0x26 turned over: the field
// shown under "Code Of Phrase Called".
TEST_F(VerifyDetails, UseTheWindowsCaptionsAndTheVerbOfTheOperation) {
    board->set_pager(image());
    board->set_fault(UsbBoardFault::ChangedReadByte);
    press(Qt::Key_F9);
    write_mode();
    press(Qt::Key_F4);

    ASSERT_EQ(sink.texts(), (std::vector<std::string>{"Verify Error!", "Verify Error!"}));
    EXPECT_EQ(sink.shown[0].details, "verified | read back:\nCode Of Phrase Called  D0 | D1\nbytes 0x26 D0 | D1");
    EXPECT_EQ(sink.shown[1].details, "written | read back:\nCode Of Phrase Called  D0 | D1\nbytes 0x26 D0 | D1");
    // The production log keeps the names every record and command uses.
    const LogReading logged = read_log_file(records_folder.toStdString() + "/log.csv");
    ASSERT_EQ(logged.records.size(), 2u);
    EXPECT_EQ(logged.records[0].report, "verified | read back:; phrase_called_code  D0 | D1; bytes 0x26 D0 | D1");
    EXPECT_EQ(logged.records[1].report, "written | read back:; phrase_called_code  D0 | D1; bytes 0x26 D0 | D1");
}

// ---------------------------------------------------------------- a records folder nothing can show

TEST_F(VerifyDetails, ARecordsFolderNothingCanShowIsToldWithItsPath) {
    int asked = 0;
    programmer->records().set_folder_opener([&](const QString&) {
        ++asked;
        return false;  // no file manager registered
    });
    form->findChild<QAction*>("mnuOpenRecordsFolder")->trigger();

    EXPECT_EQ(asked, 1);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, std::string(kNoFileManager) + "\n" + records_folder.toStdString());
    EXPECT_EQ(sink.shown[0].icon, MessageSink::Icon::Information);
    EXPECT_TRUE(QFileInfo(records_folder).isDir()) << "the folder is made all the same";
}

// ---------------------------------------------------------------- a port that does not open, traced

TEST_F(Form1Test, AWireTraceKeepsThePortsNameAndReason) {
    const std::string gone = file_path("ttyGONE");
    const std::string trace = file_path("trace.txt");
    FixedPorts ports({gone});
    ProgrammerBackends backends;
    backends.port_list = &ports;
    backends.trace_file = trace;
    form = std::make_unique<Form1>(LinkKind::Usb, &sink, &dialogs);
    auto programmer = std::make_unique<Programmer>(*form, backends);
    form->load(app_path());

    ASSERT_EQ(sink.texts(), (std::vector<std::string>{"The Programmed Board is not responding!",
                                                      gone + ": no such device"}));
    EXPECT_EQ(form->widget("lblMsg")->toolTip().toStdString(), gone + ": no such device");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(trace)).isFile()) << "the trace is kept all the same";
    programmer.reset();
}

}  // namespace
}  // namespace pagerprog::test
