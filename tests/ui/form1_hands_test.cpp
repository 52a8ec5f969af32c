// The main window under a technician's hands: the keys that leave a box or
// switch a page, the wheel over lists, long texts in boxes and the focus of
// the mode buttons, driven with real keys, wheel events and focus changes.
// The message boxes are the real, modal ones, closed with Enter as a
// technician closes them, since a modal box moves the focus itself.

#include <QFile>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QWheelEvent>

#include "form1_fixture.h"
#include "ui/message_box_sink.h"

namespace pagerprog::test {
namespace {

// Shows every message in the real modal box, presses Enter in it once it is
// up, and remembers what it said.
class ModalSink final : public MessageSink {
public:
    void message(std::string_view text, Icon icon) override {
        shown.emplace_back(text);
        close_when_up();
        MessageBoxSink(parent).message(text, icon);
    }
    void detailed_message(std::string_view text, Icon icon, std::string_view details) override {
        shown.emplace_back(text);
        close_when_up();
        MessageBoxSink(parent).detailed_message(text, icon, details);
    }
    bool ask_yes_no(std::string_view text) override {
        shown.emplace_back(text);
        close_when_up();
        return MessageBoxSink(parent).ask_yes_no(text);
    }
    std::vector<std::string> shown;
    QWidget* parent = nullptr;  // the main window, as for the program's own boxes

private:
    static void close_when_up() {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll->stop();
            poll->deleteLater();
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll->start(1);
    }
};

constexpr const char* kSpacingError = "Channel Spacing Error!";

class Hands : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        start_modal();
    }
    void start_modal() {
        form = std::make_unique<Form1>(LinkKind::Usb, &modal, &dialogs);
        modal.parent = form.get();
        form->model().hooks().run_programming_window = [this](PendingOp op) { programming_runs.push_back(op); };
        form->load(app_path());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override { form.reset(); }
    // Lets a modal box that was shown come and go, and the window become
    // active again.
    // The offscreen platform gives the activation back only when asked; a
    // desktop gives it back to the main window by itself.
    void settle() {
        for (int i = 0; i < 200 && (QApplication::activeModalWidget() || QApplication::activeWindow() != form.get()); ++i) {
            if (!QApplication::activeModalWidget()) form->activateWindow();
            QTest::qWait(2);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), form.get());
    }
    // A key pressed where the focus is and released where the press has put
    // it, once a box the press brought up has come and gone.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyPress(focus_or_window(), key, modifiers);
        settle();
        QTest::keyRelease(focus_or_window(), key, modifiers);
    }
    QWidget* focus_or_window() {
        QWidget* w = QApplication::focusWidget();
        return w ? w : form.get();
    }
    std::vector<std::uint8_t> n_word() { return {image()[0x38], image()[0x39], image()[0x3A]}; }
    QByteArray file_bytes(const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray table_of_image() {
        QByteArray bytes(reinterpret_cast<const char*>(image().bytes().data()), kImageSize);
        bytes.append(static_cast<char>(model().band()));
        bytes.append(static_cast<char>(model().pll_mutl()));
        return bytes;
    }

    ModalSink modal;
};

// ---------------------------------------------------------------- a refused frequency, whichever key leaves

struct Leaving {
    const char* name;
    Qt::Key key;  // Qt::Key_unknown: the pointer moves onto the window's background
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const Leaving& l, std::ostream* os) { *os << l.name; }

struct NextCommand {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const NextCommand& c, std::ostream* os) { *os << c.name; }

class RefusedFrequency : public Hands, public ::testing::WithParamInterface<std::tuple<Leaving, NextCommand>> {
protected:
    void leave_by(const Leaving& way) {
        if (way.key == Qt::Key_unknown) {
            QTest::mouseMove(get("txtFreq"));  // from over the box
            QTest::mouseMove(get("picTabBack"), QPoint(get("picSet1")->geometry().right() + 4, get("picTabBack")->height() / 2));
        } else {
            key(way.key, way.modifiers);
        }
        settle();
    }
};

TEST_P(RefusedFrequency, IsAnsweredTheSameAndTheNextCommandRuns) {
    const auto& [way, command] = GetParam();
    const std::string table = file_path("default.tbl");
    ASSERT_FALSE(QFile::exists(QString::fromStdString(table)));
    const std::vector<std::uint8_t> stored = n_word();
    const QString shown = text("txtFreq");
    ASSERT_EQ(shown, "15300000");

    type_into("txtFreq", "15300130");  // off the 6.25 kHz raster of band 4
    leave_by(way);

    EXPECT_EQ(modal.shown, std::vector<std::string>{kSpacingError});
    EXPECT_EQ(n_word(), stored);
    EXPECT_EQ(model().page(), Page::CodeAndFeatures) << "the page of the refused box stays in front";
    EXPECT_NE(text("txtFreq"), "15300130");

    key(command.key, command.modifiers);
    settle();

    EXPECT_EQ(modal.shown, std::vector<std::string>{kSpacingError}) << "no second refusal";
    EXPECT_EQ(n_word(), stored);
    EXPECT_EQ(text("txtFreq"), shown);
    if (command.key == Qt::Key_S) {
        EXPECT_EQ(file_bytes(table), table_of_image());
        EXPECT_EQ(file_bytes(table).mid(0x38, 3), QByteArray("\x00\xA4\x80", 3));
    } else {
        EXPECT_EQ(programming_runs, std::vector<PendingOp>{PendingOp::Read});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RefusedFrequency,
    ::testing::Combine(::testing::Values(Leaving{"Tab", Qt::Key_Tab, Qt::NoModifier},
                                         Leaving{"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier},
                                         Leaving{"CtrlTab", Qt::Key_Tab, Qt::ControlModifier},
                                         Leaving{"CtrlShiftTab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
                                         Leaving{"CtrlPgDn", Qt::Key_PageDown, Qt::ControlModifier},
                                         Leaving{"CtrlPgUp", Qt::Key_PageUp, Qt::ControlModifier},
                                         Leaving{"Enter", Qt::Key_Return, Qt::NoModifier},
                                         Leaving{"MouseLeave", Qt::Key_unknown, Qt::NoModifier}),
                       ::testing::Values(NextCommand{"CtrlS", Qt::Key_S, Qt::ControlModifier},
                                         NextCommand{"F3", Qt::Key_F3, Qt::NoModifier})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "Then" + std::get<1>(info.param).name;
    });

// ---------------------------------------------------------------- going back a page

TEST_F(Hands, CtrlShiftTabGoesBackAPageAsCtrlTabGoesForward) {
    const PagerImage before = image();
    // Desktops hand the key over as Backtab or as Tab, both with Shift held.
    for (Qt::Key tab : {Qt::Key_Backtab, Qt::Key_Tab}) {
        SCOPED_TRACE(tab == Qt::Key_Tab ? "Tab" : "Backtab");
        show_page(Page::AlertAndStatus);
        get("cboORC")->setFocus(Qt::TabFocusReason);
        key(tab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(model().page(), Page::CodeAndFeatures);
        EXPECT_FALSE(get("picSet1")->isHidden());
        EXPECT_TRUE(get("picSet2")->isHidden());
        key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(model().page(), Page::AlertAndStatus);
    }
    EXPECT_EQ(image(), before);
    EXPECT_TRUE(modal.shown.empty());
}

// ---------------------------------------------------------------- the wheel over lists

struct WheelCase {
    const char* list;
    Page page;
    int band;          // chosen first; -1: the band at start
    bool write_mode;   // only the band-5 spacing list stays usable in Write Mode
    int steps;         // where one notch takes the list: +1 down, -1 up
};

void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.list; }

class WheelOverList : public Hands, public ::testing::WithParamInterface<WheelCase> {
protected:
    // One notch, with the pointer over the middle of the list.
    void turn_wheel_over(QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent notch(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * GetParam().steps), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &notch);
        QCoreApplication::processEvents();
    }
};

TEST_P(WheelOverList, ChangesNothingUntilTheListHasTheFocus) {
    const WheelCase& c = GetParam();
    if (c.band >= 0) choose("cboDefault", c.band);
    show_page(c.page);
    if (c.write_mode) QTest::mouseClick(get("WriteOpt"), Qt::LeftButton, {}, QPoint(6, 6));
    QComboBox* turned = list(c.list);
    ASSERT_TRUE(turned->isEnabled());
    ASSERT_TRUE(turned->isVisible());
    get("picTabBack")->setFocus(Qt::MouseFocusReason);
    const PagerImage before = image();
    const int position = turned->currentIndex();

    turn_wheel_over(turned);

    EXPECT_EQ(turned->currentIndex(), position);
    EXPECT_EQ(image(), before);
    EXPECT_NE(focused(), c.list) << "the wheel gives no focus";

    // Entered with Tab as a technician does, the list turns.
    turned->setFocus(Qt::TabFocusReason);
    turn_wheel_over(turned);
    EXPECT_EQ(turned->currentIndex(), position + c.steps);
    EXPECT_NE(image(), before);
    EXPECT_EQ(image(), model().pager_image());
    EXPECT_TRUE(modal.shown.empty()) << modal.shown.front();
}

INSTANTIATE_TEST_SUITE_P(Lists, WheelOverList,
                         ::testing::Values(WheelCase{"cboDefault", Page::CodeAndFeatures, -1, false, 1},
                                           WheelCase{"cboBaud", Page::CodeAndFeatures, -1, false, -1},
                                           WheelCase{"cboChannel", Page::CodeAndFeatures, -1, false, -1},
                                           WheelCase{"Combo1", Page::CodeAndFeatures, 5, true, 1},
                                           WheelCase{"cboORC", Page::AlertAndStatus, -1, false, 1}),
                         [](const auto& info) { return std::string(info.param.list); });

// The arrow keys on a list that has the focus choose at once, as the
// keyboard table says.
TEST_F(Hands, ArrowKeysOnAFocusedListChooseAtOnce) {
    QComboBox* baud = list("cboBaud");
    const int position = baud->currentIndex();
    const PagerImage before = image();
    baud->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Up);
    EXPECT_EQ(baud->currentIndex(), position - 1);
    EXPECT_NE(image(), before);
    key(Qt::Key_Down);
    EXPECT_EQ(baud->currentIndex(), position);
    EXPECT_EQ(image(), before);
}

// ---------------------------------------------------------------- long texts show their start

TEST_F(Hands, ALongReadBackFrequencyShowsItsStart) {
    // A band-0 table whose R word does not divide the reference evenly: the
    // frequency read back has decimals and is longer than the box.
    PagerImage odd = image();
    const std::uint8_t synth[] = {0x09, 0x03, 0x01, 0x00, 0x01, 0x02, 0x05, 0x08, 0x01, 0x1C, 0x41, 0x00, 0x13, 0xFF};
    for (int i = 0; i < 14; ++i) odd[0x30 + i] = synth[i];
    QByteArray table(reinterpret_cast<const char*>(odd.bytes().data()), kImageSize);
    table.append('\x00').append('\x05');  // band 0, multiplier 5
    const std::string path = file_path("odd.tbl");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(table);
    file.close();
    dialogs.opens.push_back(path);

    key(Qt::Key_O, Qt::ControlModifier);
    settle();

    ASSERT_EQ(image(), odd);
    QLineEdit* freq = box("txtFreq");
    const QString shown = freq->text();
    ASSERT_EQ(shown, "93119015.8691406");
    ASSERT_GT(freq->fontMetrics().horizontalAdvance(shown), freq->contentsRect().width()) << "the text is longer than the box";
    EXPECT_EQ(freq->cursorPosition(), 0) << "the box shows the leading digits";
    EXPECT_TRUE(modal.shown.empty()) << modal.shown.front();
}

// ---------------------------------------------------------------- the mode buttons

TEST_F(Hands, TheModeButtonsShowTheFocusAndTheirWholeCaption) {
    for (const char* name : {"ModifyOpt", "WriteOpt"}) {
        SCOPED_TRACE(name);
        auto* mode = get<QRadioButton>(name);
        get("picTabBack")->setFocus(Qt::MouseFocusReason);
        const QImage without = mode->grab().toImage();
        mode->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), name);
        const QImage with = mode->grab().toImage();
        EXPECT_NE(with, without) << "the focus shows";

        // At the default size the caption's ink stays inside the frame: the
        // last column before the right frame holds no caption pixel.
        const QImage look = mode->grab().toImage();
        const int frame = std::max(1, mode->height() / 10);
        const QColor teal(0x00, 0x80, 0x80);
        const int x = look.width() - frame - 1;
        for (int y = frame; y < look.height() - frame; ++y)
            EXPECT_EQ(look.pixelColor(x, y), teal) << "ink at the right edge, row " << y;
    }
    // Space on the focused button chooses it, as on any option button.
    key(Qt::Key_Space);
    EXPECT_EQ(model().mode(), Mode::Write);
    EXPECT_FALSE(get("txtFreq")->isEnabled());
}

// ---------------------------------------------------------------- Ctrl+A and Ctrl+X

// Inside a text box they select all and cut, as in every desktop program;
// outside one they are Save As and Exit.
TEST_F(Hands, CtrlAAndCtrlXEditInsideABoxAndAreSaveAsAndExitOutside) {
    type_into("txtLogo", "123");
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box("txtLogo")->selectedText(), "123");
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(text("txtLogo"), "");
    EXPECT_TRUE(form->isVisible()) << "Ctrl+X in a box does not end the program";
    EXPECT_EQ(dialogs.shown, 0) << "Ctrl+A in a box asks for no file";

    const std::string saved = file_path("saved.tbl");
    dialogs.saves.push_back(saved);
    get("picTabBack")->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_A, Qt::ControlModifier);
    settle();
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(file_bytes(saved), table_of_image());
    EXPECT_TRUE(modal.shown.empty()) << modal.shown.front();
}

}  // namespace
}  // namespace pagerprog::test
