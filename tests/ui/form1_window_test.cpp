// The main window as a whole: modes, tabs, menus, status line, rescaling,
// the About box and the way the program ends.

#include "form1_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTimer>

#include <algorithm>
#include <set>

#include "ui/background_picture.h"
#include "ui/form1_design.h"

namespace pagerprog::test {
namespace {

// Each test starts from the form already brought up by start(), after the base fixture's setup, so
// every case begins in the window's start-up state.
class Window : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        start();
    }
    // Looks a menu action up by its object name; findChild gives null when no child carries that
    // name, which the menu test asserts against.
    QAction* action(const char* name) { return form->findChild<QAction*>(name); }
    // Clicks 6 pixels in from the left edge at half the button's height, a point inside the button
    // whatever width its caption gives it.
    void click_mode(const char* name) {
        auto* button = get<QRadioButton>(name);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Walks every widget of the design table and keeps the names of those not enabled; isEnabled
    // is also false when a parent is disabled, so a greyed container reports all its children.
    std::set<std::string> disabled_controls() {
        std::set<std::string> names;
        for (const WidgetDesign& d : form1_design())
            if (!form->widget(d.name)->isEnabled()) names.insert(std::string(d.name));
        return names;
    }
};

// The start-up state: the code page in front, so its own tab button hidden and the other shown,
// Modify chosen, and no control greyed.
TEST_F(Window, StartsOnCodePageInModifyModeWithEverythingEnabled) {
    EXPECT_EQ(model().page(), Page::CodeAndFeatures);
    EXPECT_TRUE(get("EMoptCode")->isHidden());
    EXPECT_FALSE(get("EMoptStatus")->isHidden());
    EXPECT_TRUE(get<QRadioButton>("ModifyOpt")->isChecked());
    EXPECT_TRUE(disabled_controls().empty());
}

// Write mode greys exactly these 45 controls: 16 named ones, 4 addresses, 10 lists and 15 check
// boxes; set equality also proves that the mode buttons and tabs stay enabled.
TEST_F(Window, WriteModeGreysExactlyTheEntryControls) {
    click_mode("WriteOpt");
    ASSERT_TRUE(model().write_mode());
    std::set<std::string> expected = {"optAuto1", "optAuto2", "txtFreq", "txtLogo", "txtPass", "txtLock1",
                                      "txtControl(0)", "txtControl(1)", "cboDefault", "cboBaud", "cboChannel",
                                      "cboSLC", "cboORC", "cboAlertLength", "chkPass", "chkSave"};
    for (int i = 0; i < 4; ++i) expected.insert("txtAddr(" + std::to_string(i) + ")");
    for (int i = 0; i < 10; ++i) expected.insert("cboCtl(" + std::to_string(i) + ")");
    for (int i = 0; i < 15; ++i) expected.insert("chkCtl(" + std::to_string(i) + ")");
    EXPECT_EQ(disabled_controls(), expected);
    // Menu actions are found by caption rather than by name; "Save " carries its trailing space,
    // and each must stay enabled in write mode.
    for (const char* name : {"Open", "Save ", "Save As...", "Exit", "Read", "Write", "Verify", "About"}) {
        const auto actions = form->findChildren<QAction*>();
        const auto found = std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == name; });
        ASSERT_NE(found, actions.end()) << name;
        EXPECT_TRUE((*found)->isEnabled()) << name;
    }

    // The tabs still switch pages and the band-5 list still works.
    QTest::mouseClick(get<QPushButton>("EMoptStatus"), Qt::LeftButton);
    // A tab click still changes the page while the entry controls are greyed.
    EXPECT_EQ(model().page(), Page::AlertAndStatus);

    // Choosing Modify again lifts every greying set by write mode.
    click_mode("ModifyOpt");
    EXPECT_FALSE(model().write_mode());
    EXPECT_TRUE(disabled_controls().empty());
}

// The guard of writing: the chosen mode is framed in white on its teal.
TEST_F(Window, TheChosenModeIsFramed) {
    // Each mode is chosen in turn, and both buttons are checked after each choice.
    for (const char* chosen : {"WriteOpt", "ModifyOpt"}) {
        click_mode(chosen);
        for (const char* name : {"ModifyOpt", "WriteOpt"}) {
            SCOPED_TRACE(std::string(chosen) + " chosen, " + name);
            const QImage look = get(name)->grab().toImage();
            // The alpha byte is masked off; the middle pixel of the top row is white only on the
            // chosen button and teal on the other.
            const QRgb top = look.pixel(look.width() / 2, 0) & 0xFFFFFF;
            EXPECT_EQ(top, std::string_view(name) == chosen ? 0xFFFFFFu : 0x008080u);
        }
    }
}

// Which page is in front is judged by what is drawn, not by a flag: the widget at the centre of
// picSet1's rectangle belongs to picSet2 only when the status page covers it.
TEST_F(Window, TabButtonsBringTheirPageForward) {
    QWidget* back = get("picTabBack");
    const QPoint inside_pages = get("picSet1")->geometry().center();
    auto page_seen = [&] {
        QWidget* top = back->childAt(inside_pages);
        return get("picSet2")->isAncestorOf(top) || top == get("picSet2") ? Page::AlertAndStatus
                                                                          : Page::CodeAndFeatures;
    };
    EXPECT_EQ(page_seen(), Page::CodeAndFeatures);

    // The pager image is kept so the round trip through both tabs can be shown to change no byte.
    const PagerImage before = image();
    QTest::mouseClick(get<QPushButton>("EMoptStatus"), Qt::LeftButton);
    EXPECT_EQ(page_seen(), Page::AlertAndStatus);
    EXPECT_FALSE(get("EMoptCode")->isHidden());
    EXPECT_TRUE(get("EMoptStatus")->isHidden());

    QTest::mouseClick(get<QPushButton>("EMoptCode"), Qt::LeftButton);
    EXPECT_EQ(page_seen(), Page::CodeAndFeatures);
    EXPECT_TRUE(get("EMoptCode")->isHidden());
    EXPECT_EQ(image(), before);
}

// "42" is typed without Enter; the tab click completes it, padding the box to seven digits and
// storing 42 at byte 0x0E.
TEST_F(Window, SwitchingTabsCompletesTheEntryBeingTyped) {
    type_into("txtAddr(1)", "42");
    QTest::mouseClick(get<QPushButton>("EMoptStatus"), Qt::LeftButton);
    EXPECT_EQ(text("txtAddr(1)"), "0000042");
    EXPECT_EQ(image()[0x0E], 42);
}

// The page behind takes no focus, so no key reaches a setting out of sight.
TEST_F(Window, TabStaysOnThePageInFront) {
    // On each page focus starts on a list of that page, then 80 Tabs are pressed; the focus must
    // never land behind, and more than half of the presses must stay on the front page.
    for (Page page : {Page::CodeAndFeatures, Page::AlertAndStatus}) {
        SCOPED_TRACE(page == Page::CodeAndFeatures ? "code page" : "status page");
        show_page(page);
        QWidget* front = get(page == Page::CodeAndFeatures ? "picSet1" : "picSet2");
        QWidget* behind = get(page == Page::CodeAndFeatures ? "picSet2" : "picSet1");
        get(page == Page::CodeAndFeatures ? "cboDefault" : "cboORC")->setFocus(Qt::OtherFocusReason);
        int on_front = 0;
        for (int i = 0; i < 80; ++i) {
            key_as_typed(Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            ASSERT_FALSE(behind->isAncestorOf(f)) << f->objectName().toStdString();
            if (front->isAncestorOf(f)) ++on_front;
        }
        EXPECT_GT(on_front, 40);
    }
    // No message may have been shown by any of the 160 key presses.
    EXPECT_TRUE(sink.shown.empty()) << last_message();
}

// Six Ctrl key presses, each of which must flip the page rather than go to a fixed one; after the
// sixth the code page is in front again.
TEST_F(Window, CtrlTabAndCtrlPageKeysSwitchPages) {
    type_into("txtAddr(1)", "42");
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier},      {Qt::Key_Tab, Qt::ControlModifier},
        {Qt::Key_PageDown, Qt::ControlModifier}, {Qt::Key_PageDown, Qt::ControlModifier},
        {Qt::Key_PageUp, Qt::ControlModifier},   {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}};
    // The expected page starts on the code page and flips once for each key.
    Page expected = Page::CodeAndFeatures;
    for (auto [key, modifiers] : keys) {
        key_as_typed(key, modifiers);
        expected = expected == Page::CodeAndFeatures ? Page::AlertAndStatus : Page::CodeAndFeatures;
        EXPECT_EQ(model().page(), expected);
        EXPECT_EQ(get("EMoptStatus")->isHidden(), expected == Page::AlertAndStatus);
    }
    // Switching completed the entry being typed.
    EXPECT_EQ(image()[0x0E], 42);
}

// The pointer moves 4 pixels right of the code page's right edge, onto the bare background, which
// takes the focus and completes the pending entry.
TEST_F(Window, MovingTheMouseOntoTheBackgroundCompletesTheEntry) {
    type_into("txtAddr(1)", "42");
    QWidget* back = get("picTabBack");
    QTest::mouseMove(back, QPoint(get("picSet1")->geometry().right() + 4, back->height() / 2));  // right of the pages
    EXPECT_EQ(focused(), "picTabBack");
    EXPECT_EQ(text("txtAddr(1)"), "0000042");
}

// Shortcuts are compared as key sequences; Save As is Ctrl+A and Exit is Ctrl+X, and the pager
// entries use function keys.
TEST_F(Window, MenusCarryTheirCaptionsAndKeys) {
    const std::vector<std::pair<const char*, QKeySequence>> entries = {
        {"mnuOpen", QKeySequence("Ctrl+O")}, {"mnuSave", QKeySequence("Ctrl+S")},
        {"mnuSaveAs", QKeySequence("Ctrl+A")}, {"mnuExit", QKeySequence("Ctrl+X")},
        {"mnuRead", QKeySequence(Qt::Key_F3)}, {"mnuWrite", QKeySequence(Qt::Key_F4)},
        {"mnuVerify", QKeySequence(Qt::Key_F9)}};
    for (const auto& [name, keys] : entries) {
        ASSERT_NE(action(name), nullptr) << name;
        EXPECT_EQ(action(name)->shortcut(), keys) << name;
    }
    // The Save caption keeps its trailing space.
    EXPECT_EQ(action("mnuSave")->text(), "Save ");
    QStringList titles;
    for (QAction* top : form->menuBar()->actions()) titles << top->text();
    EXPECT_EQ(titles, (QStringList{"File", "Pager", "Test", "Help"}));
}

// F3, F4 and F9 each open the programming window once with their operation, which the model keeps
// as pending; three runs in all.
TEST_F(Window, PagerKeysRunTheProgrammingWindow) {
    for (auto [key, op] : {std::pair{Qt::Key_F3, PendingOp::Read}, std::pair{Qt::Key_F4, PendingOp::Write},
                           std::pair{Qt::Key_F9, PendingOp::Verify}}) {
        QTest::keyClick(form.get(), key);
        ASSERT_FALSE(programming_runs.empty());
        EXPECT_EQ(programming_runs.back(), op);
        EXPECT_EQ(model().pending_op(), op);
    }
    EXPECT_EQ(programming_runs.size(), 3u);
}

// Red text plus a disabled Pager menu makes F4 start nothing; black text and an enabled menu let
// the next F4 run exactly once.
TEST_F(Window, StatusLineAndPagerMenuFollowTheBoard) {
    EXPECT_EQ(label("lblMsg"), "Message:");
    BoardStatusView& status = form->board_status();
    status.set_status("  The Programmed Board Disconnect !", kRgbRed);
    status.set_pager_menu_enabled(false);
    EXPECT_EQ(label("lblMsg"), "  The Programmed Board Disconnect !");
    EXPECT_EQ(get("lblMsg")->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(action("mnuWrite")->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_F4);
    EXPECT_TRUE(programming_runs.empty());

    status.set_status("  The Programmed Board Connect !", kRgbBlack);
    status.set_pager_menu_enabled(true);
    EXPECT_EQ(get("lblMsg")->palette().color(QPalette::WindowText), QColor(Qt::black));
    QTest::keyClick(form.get(), Qt::Key_F4);
    EXPECT_EQ(programming_runs.size(), 1u);
}

// timer1 ticks every 1000 ms but runs only while the monitor timer does, starting and stopping
// with it.
TEST_F(Window, Timer1WaitsForTheLinkToStartIt) {
    EXPECT_EQ(form->timer1().interval(), 1000);
    EXPECT_FALSE(form->timer1().isActive());
    form->monitor_timer().start();
    EXPECT_TRUE(form->timer1().isActive());
    form->monitor_timer().stop();
    EXPECT_FALSE(form->timer1().isActive());
}

// Exit hides the form with no message and no question asked.
TEST_F(Window, ExitEndsTheProgramWithoutAsking) {
    action("mnuExit")->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_TRUE(sink.questions.empty());
}

// The background tile is 100 by 100 pixels and, alpha masked off, uses exactly four grey tones.
TEST(Background, TextureIsAHundredPixelSquareInFourGreys) {
    const QImage texture = tab_back_texture();
    ASSERT_EQ(texture.size(), QSize(100, 100));
    std::set<QRgb> tones;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) tones.insert(texture.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(tones, (std::set<QRgb>{0xC5C5C5, 0xCDCDCD, 0xD5D5D5, 0xDEDEDE}));
}

// ------------------------------------------------------------------ rescaling

class Rescaling : public Window {
protected:
    // One widget's rectangle and point size; the defaulted equality lets whole layouts be compared
    // exactly, doubles included.
    struct Placed {
        QRect geometry;
        double points;
        friend bool operator==(const Placed&, const Placed&) = default;
    };
    // The form is resized by the client's wanted size plus the frame around it: a form 640 wide
    // with a 626 client asked for 1252 becomes 1266. Resizes arrive as events, so they are
    // processed up to 100 times until the client reports the size.
    void resize_client(int width, int height) {
        QWidget* client = form->centralWidget();
        form->resize(form->width() + width - client->width(), form->height() + height - client->height());
        for (int i = 0; i < 100 && client->size() != QSize(width, height); ++i) QCoreApplication::processEvents();
        ASSERT_EQ(client->size(), QSize(width, height));
    }
    // The layout in design-table order, so two captures compare widget by widget.
    std::vector<Placed> layout() {
        std::vector<Placed> all;
        for (const WidgetDesign& d : form1_design()) {
            QWidget* w = form->widget(d.name);
            all.push_back({w->geometry(), w->font().pointSizeF()});
        }
        return all;
    }
    static constexpr int kDesignWidth = kDesignClientWidth / kTwipsPerPixel;    // 626
    static constexpr int kDesignHeight = kDesignClientHeight / kTwipsPerPixel;  // 434
};

// Width grows by 2 and height by 1.5; Label4's left 2136 twips gives 2136 × 2 / 15 = 284.8, so
// 285, and its top 72 gives 72 × 1.5 / 15 = 7.2, so 7.
TEST_F(Rescaling, TwiceAsWideAndHalfAgainAsHigh) {
    form->showNormal();
    resize_client(2 * kDesignWidth, kDesignHeight * 3 / 2);

    // Left and width double, top and height grow by half (twips / 15, rounded).
    EXPECT_EQ(get("Label4")->geometry(), QRect(285, 7, 246, 25));            // 2136, 72; 1848 x 252
    EXPECT_EQ(get("picSet1")->geometry(), QRect(37, 34, 1194, 593));         // 276, 336; 8952 x 5928
    EXPECT_EQ(get("txtFreq")->geometry(), QRect(796, 27, 160, 30));          // 5970, 270; 1200 x 300
    EXPECT_EQ(get("chkCtl(10)")->geometry(), QRect(560, 30, 400, 30));       // 4200, 300; 3000 x 300
    // A drop-down list keeps the height its font gives it.
    QWidget* bands = get("cboDefault");                                      // 1830, 270; 2250 x 315
    // 1830 × 2 / 15 = 244 and 270 × 1.5 / 15 = 27; the width 2250 × 2 / 15 = 300, while the scaled
    // height 31.5 is overridden by the size hint.
    EXPECT_EQ(bands->geometry().topLeft(), QPoint(244, 27));
    EXPECT_EQ(bands->width(), 300);
    EXPECT_EQ(bands->height(), bands->sizeHint().height());
    // Each list's height must equal that of a fresh combo box with the same font, so the font
    // alone decides it.
    for (QComboBox* list : form->findChildren<QComboBox*>()) {
        QComboBox plain;
        plain.setFont(list->font());
        EXPECT_EQ(list->height(), plain.sizeHint().height()) << list->objectName().toStdString();
    }
    // Every font grows by the smaller factor, 1.5.
    for (const WidgetDesign& d : form1_design())
        EXPECT_DOUBLE_EQ(form->widget(d.name)->font().pointSizeF(), d.points * 1.5) << d.name.data();
}

// No list makes its popup for the start-up and the resizes; the one opened
// shows its entries in the list's present font.
TEST_F(Rescaling, ListsMakeTheirPopupsWhenOpened) {
    // Before showPopup no item view exists anywhere in the form; opening cboDefault makes exactly
    // one, using the list's present point size.
    form->showNormal();
    resize_client(2 * kDesignWidth, kDesignHeight * 3 / 2);
    EXPECT_TRUE(form->findChildren<QAbstractItemView*>().isEmpty());
    auto* bands = static_cast<QComboBox*>(get("cboDefault"));
    bands->showPopup();
    EXPECT_EQ(form->findChildren<QAbstractItemView*>().size(), 1);
    EXPECT_EQ(bands->view()->font().pointSizeF(), bands->font().pointSizeF());
    bands->hidePopup();
}

// After four unrelated sizes and a return to the reference size the layout must match exactly, as
// must a minimise and restore, so no placement may be built on the one before it.
TEST_F(Rescaling, NoSequenceOfResizesAccumulatesError) {
    form->showNormal();
    resize_client(2 * kDesignWidth, kDesignHeight * 3 / 2);
    const std::vector<Placed> reference = layout();
    for (auto [w, h] : {std::pair{701, 457}, std::pair{333, 999}, std::pair{1111, 222}, std::pair{640, 480}})
        resize_client(w, h);
    resize_client(2 * kDesignWidth, kDesignHeight * 3 / 2);
    EXPECT_TRUE(layout() == reference);

    form->showMinimized();
    QCoreApplication::processEvents();
    form->showNormal();
    QCoreApplication::processEvents();
    resize_client(2 * kDesignWidth, kDesignHeight * 3 / 2);
    EXPECT_TRUE(layout() == reference);
}

// Check box and option button indicators grow with their text, so that a
// window rescaled to a large screen still shows at a glance what is ticked.
TEST_F(Rescaling, IndicatorsGrowWithTheirText) {
    // At the design size and at three times it, each indicator must be at least the font's ascent
    // high and wide; initFrom gives the style the button's own state for the measurement.
    form->showNormal();
    for (int times : {1, 3}) {
        SCOPED_TRACE(times);
        resize_client(times * kDesignWidth, times * kDesignHeight);
        for (const char* name : {"chkCtl(10)", "chkCtl(0)", "optAuto1", "chkPass", "ModifyOpt", "WriteOpt"}) {
            auto* button = get<QAbstractButton>(name);
            QStyleOptionButton option;
            option.initFrom(button);
            const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
            const QRect indicator = button->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
            EXPECT_GE(indicator.height(), QFontMetrics(button->font()).ascent()) << name;
            EXPECT_GE(indicator.width(), QFontMetrics(button->font()).ascent()) << name;
        }
    }
}

// At the design size the geometries are the design twips divided by 15, and fraCapcode keeps 9
// points.
TEST_F(Rescaling, DesignSizeGivesTheDesignLayout) {
    form->showNormal();
    resize_client(kDesignWidth, kDesignHeight);
    EXPECT_EQ(get("Label4")->geometry(), QRect(142, 5, 123, 17));
    EXPECT_EQ(get("lblMsg")->geometry(), QRect(18, 416, 597, 17));
    EXPECT_DOUBLE_EQ(get("fraCapcode")->font().pointSizeF(), 9.0);
}

// ------------------------------------------------------------------ About box

class About : public Form1Test, public ::testing::WithParamInterface<std::pair<LinkKind, const char*>> {};

// For each key, the zero-delay timer fires inside the About box's modal loop: it reads lblTitle
// and sends the key. trigger returns only once the box has closed, so afterwards no modal widget
// may remain.
TEST_P(About, ShowsTheProductLineAndClosesWithEscOrEnter) {
    start(GetParam().first);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QString title;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            title = box->findChild<QLabel*>("lblTitle")->text();
            QTest::keyClick(box, key);
        });
        form->findChild<QAction*>("mnuAbout")->trigger();
        EXPECT_EQ(title.toStdString(), GetParam().second);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// One run for each link kind; the LPT title has two spaces where the USB one names its link, and
// the name function gives the suffixes Usb and Lpt.
INSTANTIATE_TEST_SUITE_P(Builds, About,
                         ::testing::Values(std::pair{LinkKind::Usb, "KV730_NB (USB) Pager Programmer"},
                                           std::pair{LinkKind::Lpt, "KV730_NB  Pager Programmer"}),
                         [](const auto& info) { return info.param.first == LinkKind::Usb ? "Usb" : "Lpt"; });

}  // namespace
}  // namespace pagerprog::test
