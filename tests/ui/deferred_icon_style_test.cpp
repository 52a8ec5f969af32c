// The menu bar's extension button gets its picture only when it is drawn,
// and then exactly the picture the desktop's style gives it.

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "ui/deferred_icon_style.h"

namespace pagerprog {
namespace {

bool image_plugins_loaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("imageformats");
}

// The application's style under a DeferredIconStyle for one test, and the
// plain style back afterwards, as the other tests expect it.
class DeferredIcons : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = QApplication::style()->name();
        defer_style_icons(*qApp);
    }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(key_)); }

    QString key_;
};

TEST_F(DeferredIcons, MenuBarShowsWithoutLoadingImagePlugins) {
    if (image_plugins_loaded()) GTEST_SKIP() << "an earlier test in this process loaded them";
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(image_plugins_loaded());
}

TEST_F(DeferredIcons, ExtensionButtonDrawsTheDesktopStylesPicture) {
    QMainWindow window;
    auto* button = window.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(button, nullptr);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(key_));
    const QIcon expected = plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(expected.availableSizes().isEmpty());
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->icon().availableSizes(), expected.availableSizes());
    for (const QSize size : {QSize(8, 8), QSize(16, 16), QSize(32, 32)}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            EXPECT_EQ(button->icon().pixmap(size, mode).toImage(), expected.pixmap(size, mode).toImage())
                << size.width() << " px, mode " << mode;
        }
    }
}

TEST_F(DeferredIcons, OtherStandardIconsAreTheStylesOwn) {
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(key_));
    for (const QStyle::StandardPixmap which : {QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton}) {
        const QIcon ours = QApplication::style()->standardIcon(which);
        const QIcon theirs = plain->standardIcon(which);
        EXPECT_EQ(ours.pixmap(32, 32).toImage(), theirs.pixmap(32, 32).toImage()) << which;
    }
}

}  // namespace
}  // namespace pagerprog
