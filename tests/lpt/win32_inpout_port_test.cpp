// The Windows parallel port through the InpOut driver's DLL: the real
// loading and calls, with a stand-in DLL built beside the tests, and the port
// without a driver.

#include "link/lpt/lpt_lines.h"
#include "link/lpt/win32_inpout_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagerprog {
namespace {

struct RecordedMessages final : MessageSink {
    void message(std::string_view text, Icon icon) override {
        texts.emplace_back(text);
        icons.push_back(icon);
    }
    bool ask_yes_no(std::string_view) override { return false; }
    std::vector<std::string> texts;
    std::vector<Icon> icons;
};

TEST(InpOutPort, PassesEachAddressAndByteToTheDriver) {
    RecordedMessages messages;
    InpOutPort port(messages, "pagerprog-test-inpout.dll");
    port.write_port(0x378, 0xA5);
    port.write_port(0x37A, 0x0C);
    EXPECT_EQ(port.read_port(0x378), 0xA5);
    EXPECT_EQ(port.read_port(0x37A), 0x0C);
    EXPECT_EQ(port.read_port(0x379), 0x00);
    port.write_port(0x3BC, 0xFF);
    EXPECT_EQ(port.read_port(0x3BC), 0xFF);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(InpOutPort, WithoutTheDriverAPortHasNoBoardAndThatIsSaidOnce) {
    RecordedMessages messages;
    InpOutPort port(messages, "pagerprog-no-such-driver.dll");
    EXPECT_EQ(port.read_port(0x379), lpt::kStatusIdle);
    port.write_port(0x378, 0x01);
    EXPECT_EQ(port.read_port(0x378), lpt::kStatusIdle);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "The parallel port needs the InpOut port driver: put pagerprog-no-such-driver.dll beside the program "
              "(or on the path) and start the program again.");
    EXPECT_EQ(messages.icons[0], MessageSink::Icon::Warning);
}

}  // namespace
}  // namespace pagerprog
