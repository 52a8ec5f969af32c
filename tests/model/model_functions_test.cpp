// The main window's model as a program without a screen calls it: plain C++,
// no Qt, each call saying whether the window took what it was given, with
// every effect on the image, the boxes, the caption and the files.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/capcode.h"
#include "image/password.h"
#include "model/form1_model.h"
#include "model/start_up_image.h"
#include "scratch_folder.h"

namespace pagerprog {
namespace {

class Warnings final : public MessageSink {
public:
    void message(std::string_view text, Icon icon) override {
        if (icon == Icon::Warning) shown.emplace_back(text);
    }
    bool ask_yes_no(std::string_view) override { return false; }
    std::vector<std::string> shown;
};

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class ModelFunctions : public ::testing::Test {
protected:
    void SetUp() override { model.start_up(kFolderWithoutFiles); }

    ScratchFolder scratch{"pagerprog-model-"};
    Warnings warnings;
    Form1Model model{LinkKind::Usb, warnings};
};

struct EntryCase {
    const char* box;
    const char* text;
    bool taken;
    const char* warning;   // nullptr: none
    std::int32_t capcode;  // capcode 0 afterwards
    const char* shown;     // the box afterwards
};

class CapcodeEntry : public ModelFunctions, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(CapcodeEntry, IsTakenOrRefusedAsTheWindowTakesIt) {
    const EntryCase c = GetParam();
    store_capcode(model.pager_image(), 0, 1234);
    model.init_ctl();
    EXPECT_EQ(model.enter(c.box, c.text), c.taken);
    if (c.warning)
        EXPECT_EQ(warnings.shown, std::vector<std::string>{c.warning});
    else
        EXPECT_TRUE(warnings.shown.empty());
    EXPECT_EQ(model.warnings_shown(), warnings.shown.size());
    EXPECT_EQ(capcode_value(model.pager_image(), 0), c.capcode);
    EXPECT_EQ(model.control(c.box).text, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Model, CapcodeEntry,
    ::testing::Values(EntryCase{"txtAddr(0)", "2097151", true, nullptr, 2097151, "2097151"},
                      EntryCase{"txtAddr(0)", "2097152", false, "Please insert a number between 9 to 2097151", 1234,
                                "0001234"},
                      EntryCase{"txtAddr(0)", "12a", false, "Please insert a numeric!", 1234, "0001234"}));

TEST_F(ModelFunctions, APickRunsTheControlsRuleAndIsStored) {
    ASSERT_EQ(model.control("chkSave").value, 0);
    EXPECT_TRUE(model.pick("chkSave", 1));
    EXPECT_TRUE(flag_byte_ticked(model.pager_image(), kBatterySavingByte));
    EXPECT_TRUE(warnings.shown.empty());
}

TEST_F(ModelFunctions, OpenTakesOnlyAnExistingFileAndNamesItInTheCaption) {
    const std::string caption = model.caption();
    const PagerImage before = model.pager_image();
    EXPECT_FALSE(model.open_table(scratch.path("missing.tbl")));
    EXPECT_EQ(warnings.shown, std::vector<std::string>{"This file is not exit!"});
    EXPECT_EQ(model.caption(), caption);
    EXPECT_EQ(model.pager_image(), before);

    PagerImage stored = start_up_image();
    store_capcode(stored, 1, 765432);
    std::string bytes(stored.bytes().begin(), stored.bytes().end());
    bytes += std::string{'\x04', '\x01'};
    scratch.put("a.tbl", bytes);
    EXPECT_TRUE(model.open_table(scratch.path("a.tbl")));
    EXPECT_EQ(capcode_value(model.pager_image(), 1), 765432);
    EXPECT_EQ(model.control("txtAddr(1)").text, "0765432");
    EXPECT_EQ(model.caption(), caption + " - [" + scratch.path("a.tbl") + "]");
    EXPECT_EQ(model.table_path(), scratch.path("a.tbl"));
}

TEST_F(ModelFunctions, WriteTableWritesTheSaveBytesAndLeavesTheWindowsFileAlone) {
    store_capcode(model.pager_image(), 0, 8);
    const std::string caption = model.caption();
    const std::string table_path = model.table_path();
    const std::string path = scratch.path("copy.tbl");
    const TableFileResult written = model.write_table(path);
    ASSERT_TRUE(written.ok) << written.error;
    const std::string bytes = file_bytes(path);
    ASSERT_EQ(bytes.size(), 78u);
    const auto& image = model.pager_image().bytes();
    EXPECT_EQ(bytes.substr(0, 76), std::string(image.begin(), image.end()));
    EXPECT_EQ(static_cast<unsigned char>(bytes[76]), model.band());
    EXPECT_EQ(static_cast<unsigned char>(bytes[77]), model.pll_mutl());
    EXPECT_EQ(model.caption(), caption);
    EXPECT_EQ(model.table_path(), table_path);
}

}  // namespace
}  // namespace pagerprog
