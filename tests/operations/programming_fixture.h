#pragma once
// The main window with the programming window joined to it, on the simulated
// boards: what the tests of programming and of its records share.

#include <QPushButton>
#include <QTimer>

#include "boardsim/lpt_board_sim.h"
#include "boardsim/usb_board_sim.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "lpt/lpt_test_host.h"
#include "link/usb/port_list.h"
#include "ui/programmer.h"
#include "ui/form1_fixture.h"

namespace pagerprog::test {

// Lets window events run without blocking, for a clock that is not real.
class PromptPump final : public EventPump {
public:
    void process_events(int) override { QCoreApplication::processEvents(); }
};

// A pager image that differs from the window's start-up image everywhere a
// read must show: band 0 frequency words, capcodes, logo.
inline PagerImage band0_pager() {
    PagerImage p = default_image();
    const std::uint8_t synth[] = {0x09, 0x03, 0x01, 0x00, 0x01, 0x02, 0x05, 0x08, 0x01, 0x1C, 0x41, 0x00, 0x14, 0x00};
    for (int i = 0; i < 14; ++i) p[0x30 + i] = synth[i];
    store_capcode(p, 0, 4321);
    p[0x2A] = 0x77;
    p[0x4A] = 32;
    return p;
}

inline std::vector<std::string> opcodes(const std::vector<Frame>& frames) {
    std::vector<std::string> ops;
    for (const Frame& f : frames) ops.emplace_back(f.begin() + 10, f.begin() + 12);
    return ops;
}

// The main window with the programming window joined to it, driven as the
// technician does: menu keys on the active main window, clicks on the buttons.
class ProgrammingTest : public Form1Test {
protected:
    void start_with(LinkKind kind, ProgrammerBackends backends) {
        form = std::make_unique<Form1>(kind, &sink, &dialogs);
        programmer = std::make_unique<Programmer>(*form, std::move(backends));
        form->load(app_path());
        form->show();
        activate();
    }
    void TearDown() override {
        programmer.reset();
        form.reset();
    }
    void activate() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Just after the programming window closed, the keyboard focus may
        // still be on its button: a menu key then finds none of this
        // window's shortcuts and does nothing.
        ASSERT_TRUE(QTest::qWaitFor([this] {
            const QWidget* focused = QApplication::focusWidget();
            return !focused || focused->window() == form.get();
        })) << "the focus stays in " << QApplication::focusWidget()->objectName().toStdString();
    }
    // A menu key, with the main window active again after the programming
    // window closed.
    void press(Qt::Key key) {
        activate();
        QTest::keyClick(form.get(), key);
    }
    void write_mode() { QTest::mouseClick(get<QWidget>("WriteOpt"), Qt::LeftButton, {}, QPoint(6, 6)); }

    // Only the simulated boards: the machine's own serial ports stay untouched.
    ExtendedPortList ports{nullptr, {}};
    std::unique_ptr<Programmer> programmer;
};

class UsbProgramming : public ProgrammingTest {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        UsbBoardSimOptions options;
        options.programming_ms = 20;
        options.link_path = app_dir.filePath("ttyBOARD").toStdString();
        board = UsbBoardSim::on_new_pty(options);
        ports.set_extra_ports({board->port_path()});
        ProgrammerBackends backends;
        backends.port_list = &ports;
        backends.records_folder = records_folder;
        start_with(LinkKind::Usb, backends);
        ASSERT_TRUE(sink.shown.empty()) << last_message();  // the board was found at start-up
    }
    // Runs `technician` once the programming window waits for its Write button.
    void run_when_waiting(std::function<void()> technician) {
        auto* poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, [this, poll, technician] {
            if (!programmer->form2().cmdWrite->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            technician();
        });
        poll->start(5);
    }

    std::unique_ptr<UsbBoardSim> board;
    QString records_folder;  // empty: the one the environment names
};

}  // namespace pagerprog::test
