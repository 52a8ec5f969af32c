// Read, write and verify through the real main window and programming window:
// over USB through a pseudo-terminal to the simulated board, over the parallel
// port through the in-process simulated board.
#include "programming_fixture.h"

namespace pagerprog::test {
namespace {

TEST_F(UsbProgramming, ReadTakesThePagerIntoTheWholeWindow) {
    board->set_pager(band0_pager());
    press(Qt::Key_F3);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Read Success!"});
    EXPECT_EQ(image(), band0_pager());
    EXPECT_EQ(list("cboDefault")->currentText(), "929-932MHz");
    EXPECT_EQ(text("txtFreq"), "93101250");
    EXPECT_EQ(text("txtAddr(0)"), "0004321");
    EXPECT_EQ(list("cboAlertLength")->currentText(), "32 sec");
    EXPECT_FALSE(programmer->form2().isVisible());
}

TEST_F(UsbProgramming, FailedReadLeavesTheWindowAsItWas) {
    board->set_pager(band0_pager());
    board->set_fault(UsbBoardFault::WrongChecksum);
    const PagerImage before = image();
    press(Qt::Key_F3);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Read error!"});
    EXPECT_EQ(sink.shown.back().icon, MessageSink::Icon::None);
    EXPECT_EQ(image(), before);
    EXPECT_EQ(list("cboDefault")->currentText(), "137-175MHz");
}

TEST_F(UsbProgramming, WriteSendsOneFrameVerifiesAndReportsSuccess) {
    write_mode();
    press(Qt::Key_F4);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Write Success!"});
    EXPECT_EQ(sink.shown.back().icon, MessageSink::Icon::Information);
    EXPECT_EQ(board->pager(), image());
    // The start-up query, then one write frame and the verify's read.
    EXPECT_EQ(opcodes(board->received_frames()), (std::vector<std::string>{"5R", "AS", "AR"}));
}

// The programming window is made at the first Pager command, not at
// start-up, and then kept for every later one.
qsizetype programming_windows(const Form1& form) { return form.findChildren<Form2*>().size(); }

TEST_F(UsbProgramming, ProgrammingWindowIsMadeAtTheFirstPagerCommand) {
    EXPECT_EQ(programming_windows(*form), 0);
    board->set_pager(band0_pager());
    press(Qt::Key_F3);
    press(Qt::Key_F3);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Read Success!", "Read Success!"}));
    EXPECT_EQ(programming_windows(*form), 1);
}

TEST_F(UsbProgramming, WriteWhoseReadBackDiffersIsNeverASuccess) {
    write_mode();
    board->set_fault(UsbBoardFault::ChangedReadByte);
    press(Qt::Key_F4);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Verify Error!"});
    EXPECT_EQ(programmer->op_failed(), -1);
}

// The close box and Esc do nothing while the board is being written: the
// transfer runs to its end and the window closes after it as usual.
TEST_F(UsbProgramming, ClosingTheProgrammingWindowWaitsForTheTransfer) {
    write_mode();
    board->set_programming_ms(400);
    Form2& w = programmer->form2();
    bool refused_while_busy = false;
    auto* attempt = new QTimer(form.get());
    QObject::connect(attempt, &QTimer::timeout, [&] {
        if (!w.isVisible() || !programmer->flow().busy()) return;
        attempt->stop();
        w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
        refused_while_busy = w.isVisible();
    });
    attempt->start(20);
    press(Qt::Key_F4);
    EXPECT_TRUE(refused_while_busy);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Write Success!"});
    EXPECT_FALSE(w.isVisible());
}

TEST_F(UsbProgramming, WriteInModifyModeOnlyRefuses) {
    press(Qt::Key_F4);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Modify Mode can not write! Please check!"});
    EXPECT_EQ(sink.shown.back().icon, MessageSink::Icon::Warning);
    EXPECT_EQ(opcodes(board->received_frames()), std::vector<std::string>{"5R"});
}

TEST_F(UsbProgramming, VerifyMatchAndMismatch) {
    board->set_pager(image());
    press(Qt::Key_F9);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Verify Success!"});

    sink.shown.clear();
    board->set_pager(band0_pager());
    press(Qt::Key_F9);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Verify Error!"});
}

TEST_F(UsbProgramming, VerifyWithTheBoardGoneClosesSilently) {
    board->hang_up();
    press(Qt::Key_F9);
    EXPECT_TRUE(sink.shown.empty()) << last_message();
    EXPECT_FALSE(programmer->form2().isVisible());
}

TEST_F(UsbProgramming, RefusedFrequencyInTheBoxCancelsWriteBeforeAnyWindowOpens) {
    type_into("txtFreq", "99999999");
    bool window_opened = false;
    QObject::connect(&programmer->form2(), &QDialog::finished, [&] { window_opened = true; });
    press(Qt::Key_F4);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Frequency setting error(13700000 < = Frequency < =17500000 )"});
    EXPECT_FALSE(window_opened);
    EXPECT_EQ(opcodes(board->received_frames()), std::vector<std::string>{"5R"});
    EXPECT_FALSE(model().freq_entry_error());
}

// F3 and F9 finish the frequency being typed before anything is sent, as F4 does.
TEST_F(UsbProgramming, ReadAndVerifyFinishTheTypedFrequencyFirst) {
    for (const Qt::Key key : {Qt::Key_F3, Qt::Key_F9}) {
        sink.shown.clear();
        type_into("txtFreq", "99999999");
        press(key);
        EXPECT_EQ(sink.texts(),
                  std::vector<std::string>{"Frequency setting error(13700000 < = Frequency < =17500000 )"});
        EXPECT_EQ(opcodes(board->received_frames()), std::vector<std::string>{"5R"});
    }
}

// A refused frequency put right by choosing a band no longer holds back the
// next command.
TEST_F(UsbProgramming, ABandChosenAfterARefusedFrequencyLetsTheNextWriteRun) {
    enter("txtFreq", "99999999");
    ASSERT_EQ(sink.texts(), std::vector<std::string>{"Frequency setting error(13700000 < = Frequency < =17500000 )"});
    ASSERT_TRUE(model().freq_entry_error());
    choose("cboDefault", 3);
    sink.shown.clear();
    write_mode();
    press(Qt::Key_F4);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Write Success!"});
    EXPECT_EQ(opcodes(board->received_frames()), (std::vector<std::string>{"5R", "AS", "AR"}));
}

// A ticked auto-increase box changes nothing about Modify Mode: the refusal
// alone, no waiting for the Write button, nothing sent.
TEST_F(UsbProgramming, BatchWritingInModifyModeOnlyRefuses) {
    click("optAuto1");
    bool waited = false;
    run_when_waiting([&] {
        waited = true;
        QTest::mouseClick(programmer->form2().cmdExit, Qt::LeftButton);
    });
    press(Qt::Key_F4);
    EXPECT_FALSE(waited);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Modify Mode can not write! Please check!"});
    EXPECT_EQ(opcodes(board->received_frames()), std::vector<std::string>{"5R"});
}

TEST_F(UsbProgramming, OnlyTheSecondCapcodeRisingShowsOnlyItsLabel) {
    store_capcode(image(), 0, 1000);
    store_capcode(image(), 1, 2000);
    model().init_ctl();
    click("optAuto2");
    write_mode();
    bool first_shown = true;
    bool second_shown = false;
    run_when_waiting([&] {
        Form2& w = programmer->form2();
        first_shown = w.lblAuto1->isVisible();
        second_shown = w.lblAuto2->isVisible();
        QTest::mouseClick(w.cmdWrite, Qt::LeftButton);
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    });
    press(Qt::Key_F4);
    EXPECT_FALSE(first_shown);
    EXPECT_TRUE(second_shown);
    EXPECT_EQ(capcode_value(image(), 0), 1000);
    EXPECT_EQ(capcode_value(image(), 1), 2001);
}

// Pagers with both capcodes rising: the board keeps every image it was
// given, the labels name the capcodes about to be written, a failed verify
// does not advance, and 2097151 goes into one pager only: after it every
// further Write gives the warning and writes nothing.
TEST_F(UsbProgramming, BatchWritingRaisesBothCapcodes) {
    store_capcode(image(), 0, 1000);
    store_capcode(image(), 1, 2097149);
    model().init_ctl();
    click("optAuto1");
    click("optAuto2");
    write_mode();

    std::vector<std::pair<std::string, std::string>> labels;
    std::vector<std::pair<std::int32_t, std::int32_t>> written;
    run_when_waiting([&] {
        Form2& w = programmer->form2();
        EXPECT_TRUE(w.lblAuto1->isVisible());
        EXPECT_TRUE(w.lblAuto2->isVisible());
        for (int i = 0; i < 6; ++i) {
            board->set_fault(i == 2 ? UsbBoardFault::ChangedReadByte : UsbBoardFault::None);
            QTest::mouseClick(w.cmdWrite, Qt::LeftButton);
            labels.emplace_back(w.lblAuto1->text().toStdString(), w.lblAuto2->text().toStdString());
            written.emplace_back(capcode_value(board->pager(), 0), capcode_value(board->pager(), 1));
        }
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    });
    press(Qt::Key_F4);

    const std::vector<std::pair<std::int32_t, std::int32_t>> expected_written = {
        {1000, 2097149}, {1001, 2097150}, {1002, 2097151},  // the verify of this one fails
        {1002, 2097151}, {1002, 2097151}, {1002, 2097151}};  // the last two clicks write nothing
    EXPECT_EQ(written, expected_written);
    EXPECT_EQ(labels[0], std::make_pair(std::string(" 1st capcode : 0001000"), std::string(" 2nd capcode : 2097149")));
    EXPECT_EQ(labels[4], labels[3]);
    EXPECT_EQ(capcode_value(image(), 0), 1003);
    EXPECT_EQ(capcode_value(image(), 1), 2097151);
    EXPECT_EQ(text("txtAddr(0)"), "1003");
    const std::vector<std::string> expected_messages = {
        "Write Success!", "Write Success!", "Verify Error!", "Write Success!",
        "Capcode 2 > 2097151 so can not be increase!", "Capcode 2 > 2097151 so can not be increase!",
        "Capcode 2 > 2097151 so can not be increase!"};
    EXPECT_EQ(sink.texts(), expected_messages);
    EXPECT_FALSE(programmer->form2().isVisible());
}

// "Write" is the programming window's default button: Enter writes the next
// pager, wherever the window's focus is.
TEST_F(UsbProgramming, EnterWritesTheNextPagerInBatchWriting) {
    store_capcode(image(), 0, 1000);
    model().init_ctl();
    click("optAuto1");
    write_mode();

    std::vector<std::int32_t> written;
    QRect exit_place;
    run_when_waiting([&] {
        Form2& w = programmer->form2();
        exit_place = w.cmdExit->geometry();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QWidget* focus = w.focusWidget() ? w.focusWidget() : &w;
            QTest::keyClick(focus, key);
            written.push_back(capcode_value(board->pager(), 0));
        }
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    });
    press(Qt::Key_F4);

    EXPECT_EQ(written, (std::vector<std::int32_t>{1000, 1001}));
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Write Success!", "Write Success!"}));
    EXPECT_EQ(capcode_value(image(), 0), 1002);
    EXPECT_EQ(exit_place, QRect(200, 198, 74, 29));  // 3000, 2976; 1116 x 432 twips
}

TEST_F(ProgrammingTest, StartUpWithoutBoardWarnsOnceAndTheMonitorTakesOver) {
    ProgrammerBackends backends;
    backends.port_list = &ports;
    start_with(LinkKind::Usb, backends);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"The Programmed Board is not responding!"});
    EXPECT_TRUE(form->timer1().isActive());
    EXPECT_EQ(label("lblMsg"), "Message:");
    EXPECT_TRUE(QTest::qWaitFor([&] { return label("lblMsg") == "  The Programmed Board Disconnect !"; }, 3000));
    EXPECT_FALSE(model().pager_menu_enabled());
    EXPECT_EQ(model().status_color(), kRgbRed);
    EXPECT_EQ(sink.shown.size(), 1u);
}

// ---- parallel port ----

class LptProgramming : public ProgrammingTest {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        ProgrammerBackends backends;
        backends.io_port = &board;
        backends.counter = &counter;
        backends.clock = &clock;
        backends.pump = &pump;
        start_with(LinkKind::Lpt, backends);
        ASSERT_TRUE(sink.shown.empty()) << last_message();
    }
    void set_memory(const PagerImage& p) { board.memory() = p.bytes(); }

    pagerprog::testing::FakeClock clock{1, 4};
    pagerprog::testing::FakeCounter counter{1000000, 700};  // 0.7 ms per reading: every delay one step
    PromptPump pump;
    LptBoardSim board{clock, 0x278};
};

TEST_F(LptProgramming, ReadTakesThePagerIntoTheWindowAndRestsThePort) {
    set_memory(band0_pager());
    press(Qt::Key_F3);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Read Success!"});
    EXPECT_EQ(image(), band0_pager());
    EXPECT_EQ(list("cboDefault")->currentText(), "929-932MHz");
    EXPECT_EQ(board.successes(), 1);
    EXPECT_EQ(board.data_register(0x278), 0xFC);
}

TEST_F(LptProgramming, ProgrammingWindowIsMadeAtTheFirstPagerCommand) {
    EXPECT_EQ(programming_windows(*form), 0);
    set_memory(band0_pager());
    press(Qt::Key_F3);
    press(Qt::Key_F3);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Read Success!", "Read Success!"}));
    EXPECT_EQ(programming_windows(*form), 1);
}

TEST_F(LptProgramming, WriteVerifiesAndReportsSuccess) {
    write_mode();
    press(Qt::Key_F4);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Write Success!"});
    EXPECT_EQ(PagerImage(board.memory()), image());
    EXPECT_EQ(board.data_register(0x278), 0xFC);
}

TEST_F(LptProgramming, VerifyMismatchSendsTheResetPattern) {
    set_memory(band0_pager());
    press(Qt::Key_F9);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Verify Error!"});
    EXPECT_EQ(board.resets(), 1);
    EXPECT_EQ(board.data_register(0x278), 0xFC);
}

TEST_F(LptProgramming, WriteWithNoBoardWritesNothing) {
    write_mode();
    board.set_fault(LptFault::Absent);
    press(Qt::Key_F4);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"The Board is not responding!"});
    EXPECT_EQ(board.images_written(), 0);
}

}  // namespace
}  // namespace pagerprog::test
