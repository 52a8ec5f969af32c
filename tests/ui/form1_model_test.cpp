// The window model without a window, as a command line would drive it: the
// model keeps the focus itself and runs the same handlers.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "form1_fixture.h"
#include "model/form1_model.h"

namespace pagerprog::test {
namespace {

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        model.start_up(dir.path().toStdString());
    }
    // Focus into the box, the text typed, the key released, then Enter.
    void enter(std::string_view box, std::string_view typed) {
        model.focus_in(box);
        model.edit_text(box, typed);
        model.key_up(box);
        model.key_press(box, '\r');
    }

    QTemporaryDir dir;
    RecordingSink sink;
    Form1Model model{LinkKind::Usb, sink};
};

TEST_F(Headless, StartsLikeTheWindow) {
    EXPECT_EQ(model.control("cboDefault").value, 4);
    EXPECT_EQ(model.control("txtFreq").text, "15300000");
    EXPECT_EQ(model.control("lblPLLR").text, "1A31");
    EXPECT_EQ(model.caption(), "Tessaloran USB KV730_NB V5.10");
}

TEST_F(Headless, EnterStoresTheEntryAndLeavesTheFocusOnTheBackground) {
    enter("txtAddr(2)", "99");
    EXPECT_EQ(model.focused(), "picTabBack");
    EXPECT_EQ(model.control("txtAddr(2)").text, "0000099");
    EXPECT_EQ(model.pager_image()[0x12], 99);
}

TEST_F(Headless, ARefusedEntryKeepsTheFocusAndTheStoredValue) {
    enter("txtAddr(2)", "3000000");
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Please insert a number between 9 to 2097151"});
    EXPECT_EQ(model.focused(), "txtAddr(2)");
    EXPECT_EQ(model.control("txtAddr(2)").text, "1234567");
}

TEST_F(Headless, CodeSettingAListRunsItsHandlerOnlyOnAChange) {
    model.set_value("cboDefault", 0);
    EXPECT_EQ(model.control("txtFreq").text, "93101250");
    model.edit_text("txtFreq", "93200000");  // typed, never checked
    model.set_value("cboDefault", 0);
    EXPECT_EQ(model.control("txtFreq").text, "93200000");
}

TEST_F(Headless, AChoiceRunsItsHandlerAlsoForTheEntryShown) {
    model.set_value("cboDefault", 0);
    model.edit_text("txtFreq", "93200000");
    model.choose("cboDefault", 0);
    EXPECT_EQ(model.control("txtFreq").text, "93101250");
    // A check box chosen in the state it shows is not clicked.
    model.choose("chkSave", 1);
    ASSERT_EQ(model.pager_image()[0x1D], 0x0E);
    model.pager_image()[0x1D] = 0x05;
    model.choose("chkSave", 1);
    EXPECT_EQ(model.pager_image()[0x1D], 0x05);
}

TEST_F(Headless, AKeyReleaseWithoutTypingStoresNothing) {
    model.focus_in("txtLogo");  // emptied as it takes the focus
    model.key_up("txtLogo");
    EXPECT_EQ(model.pager_image()[0x2A], 0x15);
    model.edit_text("txtLogo", "");  // something typed and deleted again
    model.key_up("txtLogo");
    EXPECT_EQ(model.pager_image()[0x2A], 0xCC);
}

}  // namespace
}  // namespace pagerprog::test
