// The Linux port backend against temporary folders standing in for the
// kernel's port records and the device nodes.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "link/lpt/ppdev_port.h"
#include "lpt_test_host.h"

namespace pagerprog::testing {
namespace {

namespace fs = std::filesystem;
using Icon = MessageSink::Icon;

class PpdevTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("pagerprog-ppdev-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(proc());
        fs::create_directories(dev());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path proc() const { return root_ / "proc"; }
    fs::path dev() const { return root_ / "dev"; }

    void record_port(const std::string& name, const std::string& base_addr) {
        fs::create_directories(proc() / name);
        std::ofstream(proc() / name / "base-addr") << base_addr;
    }
    fs::path make_device(const std::string& name) {
        const fs::path device = dev() / name;
        std::ofstream(device) << "";
        return device;
    }

    // A system whose opener counts its calls and can refuse with `refuse_with`.
    PpdevSystem system() {
        return PpdevSystem{proc(), dev(), [this](const char* path) {
                               ++opened;
                               if (refuse_with != 0) {
                                   errno = refuse_with;
                                   return -1;
                               }
                               return ::open(path, O_RDWR | O_CLOEXEC);
                           }};
    }

    // The search through the real backend, as the program runs it.
    bool search(PpdevPort& port) {
        FakeClock clock;
        FakeCounter counter(10000000, 10000);
        FakePump pump;
        RecordingProgress progress;
        std::int16_t op_failed = 0;
        LptLink link(port, counter, clock, pump, messages, progress, op_failed);
        return link.lpt_find_board();
    }

    // One warning that mentions each of `parts`, then the search's own.
    void expect_explained_then_not_responding(const std::vector<std::string>& parts) {
        ASSERT_EQ(messages.shown.size(), 2u);
        const auto& [text, icon] = messages.shown[0];
        for (const std::string& part : parts)
            EXPECT_NE(text.find(part), std::string::npos) << part << " not in: " << text;
        EXPECT_EQ(icon, Icon::Warning);
        EXPECT_EQ(messages.shown[1].first, "The Board is not responding!");
    }

    fs::path root_;
    RecordingMessages messages;
    int opened = 0;
    int refuse_with = 0;
};

TEST_F(PpdevTest, FindsThePortWhoseRecordedBaseMatches) {
    record_port("parport0", "632\t1656\n");
    record_port("parport1", "888\t1912\n");
    record_port("parport2", "0\t0\n");  // an adapter without I/O ports
    record_port("parport3", "junk\n");
    record_port("parportX", "956\t1980\n");
    fs::create_directories(proc() / "default");

    EXPECT_EQ(parport_number_for_base(proc(), 0x378), 1);
    EXPECT_EQ(parport_number_for_base(proc(), 0x278), 0);
    EXPECT_EQ(parport_number_for_base(proc(), 0x3BC), std::nullopt);
    EXPECT_EQ(parport_number_for_base(proc(), 0), std::nullopt);
    EXPECT_EQ(parport_number_for_base(root_ / "missing", 0x378), std::nullopt);
}

TEST_F(PpdevTest, NoParallelPortAtAllIsJustABoardThatDoesNotAnswer) {
    fs::remove_all(proc());
    PpdevPort port(messages, system());
    EXPECT_EQ(port.read_port(0x379), 0xFF);
    EXPECT_FALSE(search(port));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(messages.shown,
              (std::vector<std::pair<std::string, Icon>>{{"The Board is not responding!", Icon::Warning}}));
}

TEST_F(PpdevTest, AMissingDeviceNodeIsExplainedAndTheSearchGoesOn) {
    record_port("parport1", "888\t1912\n");
    PpdevPort port(messages, system());
    EXPECT_FALSE(search(port));

    expect_explained_then_not_responding({(dev() / "parport1").string(), "0x378", "modprobe ppdev"});
}

TEST_F(PpdevTest, APermissionProblemNamesTheDeviceAndTheLpGroup) {
    record_port("parport0", "632\t1656\n");
    refuse_with = EACCES;
    PpdevPort port(messages, system());
    EXPECT_FALSE(search(port));

    expect_explained_then_not_responding({(dev() / "parport0").string(), "\"lp\""});
}

TEST_F(PpdevTest, APermissionProblemNamesTheGroupTheDeviceIsOpenTo) {
    setgrent();
    const group* other = nullptr;
    while ((other = getgrent()) != nullptr && other->gr_gid == 0) {
    }
    endgrent();
    if (other == nullptr)
        GTEST_SKIP() << "no group besides root";
    const std::string name = other->gr_name;
    const gid_t gid = other->gr_gid;

    record_port("parport0", "632\t1656\n");
    const fs::path device = make_device("parport0");
    if (::chown(device.c_str(), static_cast<uid_t>(-1), gid) != 0)
        GTEST_SKIP() << "cannot hand the stand-in device to another group";
    ::chmod(device.c_str(), 0660);
    refuse_with = EPERM;
    PpdevPort port(messages, system());
    port.begin_exchange(0x278);
    port.end_exchange(0x278);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].first.find("\"" + name + "\""), std::string::npos) << messages.shown[0].first;
}

TEST_F(PpdevTest, ADeviceThatIsNotAParallelPortCannotBeClaimedAndIsReportedOncePerExchange) {
    record_port("parport0", "888\t1912\n");
    make_device("parport0");
    PpdevPort port(messages, system());
    port.begin_exchange(0x378);
    EXPECT_EQ(port.read_port(0x379), 0xFF);
    port.write_port(0x378, 0xFC);
    EXPECT_EQ(port.read_port(0x378), 0xFF);
    port.end_exchange(0x378);

    EXPECT_EQ(opened, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].first.find("Cannot claim " + (dev() / "parport0").string()), std::string::npos)
        << messages.shown[0].first;
}

TEST_F(PpdevTest, AnAccessOutsideAnExchangeOpensThePortJustForItself) {
    record_port("parport0", "888\t1912\n");
    make_device("parport0");
    PpdevPort port(messages, system());
    EXPECT_EQ(port.read_port(0x379), 0xFF);  // the status register of 0x378
    port.write_port(0x378, 0xFC);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(PpdevTest, AddressZeroNeverReachesADeviceEvenWhenAPortRecordsBaseZero) {
    record_port("parport0", "0\t0\n");
    make_device("parport0");
    PpdevPort port(messages, system());
    port.write_port(0, 0xFC);
    EXPECT_EQ(port.read_port(1), 0xFF);
    port.begin_exchange(0);
    port.write_port(0, 0xFC);
    port.end_exchange(0);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace pagerprog::testing
