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

}  // namespace
}  // namespace pagerprog::test
