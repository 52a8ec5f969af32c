// A drop-down list makes its popup when it opens, yet tells the sizes and
// opens in the font it has, as Qt's own list does.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

#include "ui/drop_down_list.h"

namespace pagerprog {
namespace {

const QStringList kEntries{"137-175MHz", "929-932MHz", "32 sec"};

QFont sized(double points) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    return font;
}

bool popup_made(const QComboBox& list) { return list.findChild<QAbstractItemView*>() != nullptr; }

TEST(DropDownList, FontChangesMakeNoPopup) {
    DropDownList list;
    list.addItems(kEntries);
    list.setFont(sized(9));
    list.setFont(sized(18));
    EXPECT_EQ(DropDownList::height_for(sized(12)), [] {
        QComboBox plain;
        plain.setFont(sized(12));
        return plain.sizeHint().height();
    }());
    EXPECT_FALSE(popup_made(list));
}

// Sizes worked out before a font change are never told after it: the list
// and Qt's own, given the same fonts and asked the same, answer the same.
TEST(DropDownList, SizesFollowEveryFontAsQtsOwnList) {
    DropDownList list;
    QComboBox plain;
    list.addItems(kEntries);
    plain.addItems(kEntries);
    for (const double points : {8.0, 20.0, 11.5, 30.0}) {
        list.setFont(sized(points));
        plain.setFont(sized(points));
        EXPECT_EQ(list.sizeHint(), plain.sizeHint()) << points << " pt";
        EXPECT_EQ(list.minimumSizeHint(), plain.minimumSizeHint()) << points << " pt";
        EXPECT_EQ(DropDownList::height_for(sized(points)), plain.sizeHint().height()) << points << " pt";
    }
}

TEST(DropDownList, OpensInItsLatestFont) {
    DropDownList list;
    list.addItems(kEntries);
    list.setFont(sized(9));
    list.setFont(sized(21));
    list.show();
    list.showPopup();
    ASSERT_TRUE(popup_made(list));
    EXPECT_EQ(list.view()->font().pointSizeF(), 21.0);
    list.hidePopup();
    // Once made, the popup follows the list's font as it changes.
    list.setFont(sized(14));
    EXPECT_EQ(list.view()->font().pointSizeF(), 14.0);
}

}  // namespace
}  // namespace pagerprog
