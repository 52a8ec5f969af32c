// The message boxes every refusal, success and question is shown in.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "ui/message_box_sink.h"

namespace pagerprog {
namespace {

// Runs `inspect` on the message box as soon as it is up; `inspect` closes it.
void when_shown(std::function<void(QMessageBox*)> inspect) {
    QTimer::singleShot(0, [inspect = std::move(inspect)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        inspect(box);
    });
}

TEST(MessageBoxSink, ShowsTheTextUnderTheProgramTitleWithTheAskedIcon) {
    QWidget window;
    MessageBoxSink sink(&window);
    const std::pair<MessageSink::Icon, QMessageBox::Icon> icons[] = {
        {MessageSink::Icon::Warning, QMessageBox::Warning},
        {MessageSink::Icon::Information, QMessageBox::Information},
        {MessageSink::Icon::None, QMessageBox::NoIcon}};
    for (auto [asked, shown] : icons) {
        QMessageBox::Icon icon{};
        QString title, text;
        when_shown([&](QMessageBox* box) {
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        sink.message("Write Success!", asked);
        EXPECT_EQ(icon, shown);
        EXPECT_EQ(title, "KV730_NB(USB)");
        EXPECT_EQ(text, "Write Success!");
    }
}

// The window manager draws the caption beside an icon and its buttons, often
// in a larger font: a box sized for a short text alone cuts "KV730_NB(USB)".
TEST(MessageBoxSink, IsWideEnoughForItsWholeCaption) {
    QWidget window;
    MessageBoxSink sink(&window);
    for (auto icon : {MessageSink::Icon::Information, MessageSink::Icon::None}) {
        int width = 0;
        QFont font;
        when_shown([&](QMessageBox* box) {
            width = box->width();
            font = box->font();
            QTest::keyClick(box, Qt::Key_Return);
        });
        sink.message("Write Success!", icon);
        EXPECT_GE(width, QFontMetrics(font).horizontalAdvance(QStringLiteral("KV730_NB(USB)")) * 3 / 2 + 4 * 32);
    }
}

// "Verify Error!" keeps its text, caption and icon; the report sits behind
// the box's details button.
TEST(MessageBoxSink, DetailsGoBehindTheDetailsButton) {
    QWidget window;
    MessageBoxSink sink(&window);
    QMessageBox::Icon icon{};
    QString title, text, details;
    when_shown([&](QMessageBox* box) {
        icon = box->icon();
        title = box->windowTitle();
        text = box->text();
        details = box->detailedText();
        QTest::keyClick(box, Qt::Key_Return);
    });
    sink.detailed_message("Verify Error!", MessageSink::Icon::Warning, "written | read back:\ncapcode1  0001234 | 0001235");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(title, "KV730_NB(USB)");
    EXPECT_EQ(text, "Verify Error!");
    EXPECT_EQ(details, "written | read back:\ncapcode1  0001234 | 0001235");
}

// Enter closes "Verify Error!" wherever the box puts the focus (a desktop
// whose button order puts the details button first gives it the focus); the
// details open only when their button is clicked or pressed with Space.
TEST(MessageBoxSink, EnterClosesTheBoxWithoutOpeningTheDetails) {
    QWidget window;
    MessageBoxSink sink(&window);
    bool open_after_enter = true;
    bool details_seen = true;
    when_shown([&](QMessageBox* box) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        QAbstractButton* details_button = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::ActionRole) details_button = b;
        ASSERT_NE(details_button, nullptr);
        details_button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(details_button, Qt::Key_Return);
        QCoreApplication::processEvents();
        open_after_enter = box->isVisible();
        auto* details = box->findChild<QTextEdit*>();
        details_seen = details && details->isVisible();
        if (open_after_enter) box->done(QMessageBox::Ok);
    });
    sink.detailed_message("Verify Error!", MessageSink::Icon::Warning, "verified | read back:\n1st Decimal Address  0001234 | 0001235");
    EXPECT_FALSE(open_after_enter);
    EXPECT_FALSE(details_seen);
}

// A path or a reason in a box can be selected with the mouse and copied.
TEST(MessageBoxSink, TheTextCanBeSelected) {
    QWidget window;
    MessageBoxSink sink(&window);
    Qt::TextInteractionFlags flags;
    when_shown([&](QMessageBox* box) {
        flags = box->textInteractionFlags();
        box->done(QMessageBox::Ok);
    });
    sink.message("No file manager is registered to show the records folder. It is:\n/tmp/records", MessageSink::Icon::Information);
    EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
}

TEST(MessageBoxSink, AsksYesOrNoWithoutIcon) {
    QWidget window;
    MessageBoxSink sink(&window);
    for (auto [button, answer] : {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        QMessageBox::Icon icon{};
        when_shown([&, button = button](QMessageBox* box) {
            icon = box->icon();
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            box->button(button)->click();
        });
        EXPECT_EQ(sink.ask_yes_no("Are you sure overwrite this file?"), answer);
        EXPECT_EQ(icon, QMessageBox::NoIcon);
    }
}

}  // namespace
}  // namespace pagerprog
