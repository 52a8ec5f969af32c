// What the window stores for an entry, as literal bytes from the field map's
// description rather than through the product's own bit-setting code: the
// password one digit a byte, the lock code in half-bytes with 0xA for an
// empty place, the capcode in three bytes under its enable bit, and the
// password modification flag as 0x0E or 0x00, and the bits each bound
// check box and list is tagged with.

#include "ui/form1_fixture.h"

namespace pagerprog::test {
namespace {

struct Stored {
    const char* name;
    const char* box;    // typed into and left with Tab; nullptr: click `check`
    const char* typed;
    const char* check;  // or a list to choose `position` in
    int position;
    int address;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const Stored& s, std::ostream* os) { *os << s.name; }

class LiteralBytes : public Form1Test, public ::testing::WithParamInterface<Stored> {};

TEST_P(LiteralBytes, AnEntryStoresItsLiteralBytes) {
    start();
    const Stored& s = GetParam();
    if (s.box != nullptr) {
        enter(s.box, s.typed);
    } else {
        show_page(Page::AlertAndStatus);
        QWidget* control = get(s.check);
        if (!control->isVisible()) show_page(Page::CodeAndFeatures);
        if (s.position < 0)
            click(s.check);
        else
            choose(s.check, s.position);
    }
    ASSERT_TRUE(sink.shown.empty()) << last_message();
    std::vector<std::uint8_t> stored;
    for (std::size_t i = 0; i < s.bytes.size(); ++i) stored.push_back(image()[s.address + static_cast<int>(i)]);
    EXPECT_EQ(stored, s.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LiteralBytes,
    ::testing::Values(Stored{"Password", "txtPass", "9071", nullptr, -1, 0x04, {0x09, 0x00, 0x07, 0x01}},
                      Stored{"ShortPassword", "txtPass", "7", nullptr, -1, 0x04, {0x00, 0x00, 0x00, 0x07}},
                      Stored{"LockCode", "txtLock1", "5", nullptr, -1, 0x18, {0x5A, 0xAA}},
                      Stored{"FullLockCode", "txtLock1", "1234", nullptr, -1, 0x18, {0x12, 0x34}},
                      // The start-up capcode's enable bit (0x92: bit 7) stays.
                      Stored{"Capcode", "txtAddr(0)", "1234", nullptr, -1, 0x08, {0x80, 0x04, 0xD2}},
                      Stored{"LargestCapcode", "txtAddr(0)", "2097151", nullptr, -1, 0x08, {0x9F, 0xFF, 0xFF}},
                      // Ticked at start-up (0x1C holds 0x0E); the click clears it.
                      Stored{"PasswordModificationCleared", nullptr, nullptr, "chkPass", -1, 0x1C, {0x00}},
                      // Start-up bytes: 0x20 = 0xB1, 0x21 = 0x0C, 0x24 = 0x66.
                      Stored{"ManualProgrammingCleared", nullptr, nullptr, "chkCtl(0)", -1, 0x20, {0x31}},
                      Stored{"LockEnableTicked", nullptr, nullptr, "chkCtl(3)", -1, 0x21, {0x1C}},
                      Stored{"BatteryLowAlertGap60Min", nullptr, nullptr, "cboCtl(1)", 3, 0x24, {0x6E}},
                      Stored{"ReminderTone10Min", nullptr, nullptr, "cboCtl(2)", 2, 0x24, {0xA6}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pagerprog::test
