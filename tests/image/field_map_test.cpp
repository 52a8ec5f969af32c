#include <gtest/gtest.h>

#include <map>

#include "image/default_image.h"
#include "image/field_map.h"

namespace pagerprog {
namespace {

// The binding tags the window's option controls have always carried.
TEST(FieldMap, BoundControlsCarryTheirTags) {
    const std::map<std::string, std::string> expected = {
        {"chkCtl(0)", "&H20,7,1,chk"}, {"chkCtl(1)", "&H20,6,1,chk"}, {"chkCtl(2)", "&H20,5,1,chk"},
        {"chkCtl(3)", "&H21,4,1,chk"}, {"chkCtl(4)", "&H20,2,1,chk"}, {"chkCtl(5)", "&H20,3,1,chk"},
        {"chkCtl(6)", "&H26,1,1,chk"}, {"chkCtl(7)", "&H47,4,1,chk"}, {"chkCtl(8)", "&H47,3,1,chk"},
        {"chkCtl(9)", "&H47,2,1,chk"}, {"chkCtl(10)", "&H8,7,1,chk"}, {"chkCtl(11)", "&HC,7,1,chk"},
        {"chkCtl(12)", "&H10,7,1,chk"}, {"chkCtl(13)", "&H14,7,1,chk"}, {"chkCtl(14)", "&H47,1,1,chk"},
        {"cboCtl(0)", "&H21,3,1,cbo"}, {"cboCtl(1)", "&H24,2,2,cbo"}, {"cboCtl(2)", "&H24,6,2,cbo"},
        {"cboCtl(3)", "&H21,1,1,cbo"}, {"cboCtl(4)", "&H21,0,1,cbo"}, {"cboCtl(5)", "&H21,5,1,cbo"},
        {"cboCtl(6)", "&H1E,7,1,cbo"}, {"cboCtl(7)", "&H21,6,1,cbo"}, {"cboCtl(8)", "&H46,0,1,cbo"},
        {"cboCtl(9)", "&H47,0,1,cbo"}};
    std::map<std::string, std::string> found;
    for (const FieldSpec& f : field_map()) {
        const std::string tag = binding_tag(f);
        if (!tag.empty()) found[std::string(f.control)] = tag;
    }
    EXPECT_EQ(found, expected);
}

TEST(FieldMap, EveryBoundListHasAnEntryForEveryStoredValue) {
    for (const FieldSpec& f : field_map()) {
        if (f.kind == FieldKind::Choice) {
            EXPECT_EQ(f.choices.size(), 1u << f.width) << f.name;
        }
    }
}

TEST(FieldMap, NamesAreUniqueAndFindable) {
    for (const FieldSpec& f : field_map()) EXPECT_EQ(find_field(f.name), &f);
    EXPECT_EQ(find_field("no_such_field"), nullptr);
}

TEST(FieldMap, DefaultImageInTheWindowsWords) {
    const PagerImage image = default_image();
    const std::map<std::string, std::string> expected = {
        {"capcode1", "1234567"}, {"capcode1_enable", "on"}, {"capcode2_enable", "off"},
        {"logo", "153-[101]"}, {"lock_code", ""}, {"password", "0000"},
        {"out_of_range", "5 min"}, {"sequential_lock_gap", "Disable"}, {"baud_rate", "1200 bps"},
        {"phrase_called_code", "D0"}, {"music_called_code", "DD"}, {"password_modification_enable", "on"},
        {"reminder_tone_time", "120 sec"}, {"battery_low_alert_gap", "120 sec"}, {"alert_length", "0 sec (stored)"}};
    for (const auto& [name, text] : expected) EXPECT_EQ(field_text(image, *find_field(name)), text) << name;
}

TEST(FieldMap, DifferencesAreFoundPerField) {
    const PagerImage a = default_image();
    PagerImage b = a;
    b.set_bits(0x08, 7, 0, 1);           // capcode 1 disabled, number unchanged
    b.set_bits(0x24, 4, 0, 2);           // out-of-range time code
    std::vector<std::string> differing;
    for (const FieldSpec& f : field_map())
        if (field_differs(a, b, f)) differing.emplace_back(f.name);
    EXPECT_EQ(differing, (std::vector<std::string>{"capcode1_enable", "out_of_range"}));
}

}  // namespace
}  // namespace pagerprog
