#include "link/usb/port_list.h"
#include "registry/memory_registry_backend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace pagerprog {
namespace {

std::vector<std::uint8_t> sz(std::string_view text) {
    std::vector<std::uint8_t> b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

class FixedPortList final : public SerialPortList {
public:
    explicit FixedPortList(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> port_names() override { return names_; }

private:
    std::vector<std::string> names_;
};

TEST(RegistryPortList, ListsEveryNamedEntryOfSerialCommInRegistryOrder) {
    MemoryRegistryBackend backend;
    const std::string key = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
    backend.add_value(RootKey::LocalMachine, key, {"\\Device\\VCP0", kRegSz, sz("COM12")});
    backend.add_value(RootKey::LocalMachine, key, {"\\Device\\Serial0", kRegSz, sz("COM1")});
    backend.add_value(RootKey::LocalMachine, key, {"\\Device\\Odd", kRegSz, sz("LPT1x")});
    backend.add_value(RootKey::LocalMachine, key, {"\\Device\\Num", kRegDword, {3, 0, 0, 0}});
    clsRegistryAccess registry(backend);
    RegistryPortList list(registry);
    // Drivers name their ports as they like; only a value that is no name is left out.
    EXPECT_EQ(list.port_names(), (std::vector<std::string>{"COM12", "COM1", "LPT1x"}));
}

struct SerialCommCase {
    const char* what;
    std::vector<RegistryData> values;
    std::vector<std::string> ports;
};

TEST(SerialCommPortNames, EveryNamedValueIsAPortNamedAsTheTechnicianKnowsIt) {
    const SerialCommCase cases[] = {
        {"ports beyond COM9", {std::string("COM1"), std::string("COM10"), std::string("COM256")},
         {"COM1", "COM10", "COM256"}},
        {"the device path of a driver", {std::string("\\\\.\\COM10"), std::string("\\\\.\\COM3")}, {"COM10", "COM3"}},
        {"registry order kept", {std::string("COM12"), std::string("COM2")}, {"COM12", "COM2"}},
        {"a driver's own name", {std::string("CNCA0")}, {"CNCA0"}},
        {"numbers and empty values name nothing",
         {std::int32_t{3}, std::monostate{}, std::string(""), std::string("\\\\.\\"), std::string("COM4")},
         {"COM4"}},
        {"nothing listed", {}, {}},
    };
    for (const SerialCommCase& c : cases)
        EXPECT_EQ(serial_comm_port_names(c.values), c.ports) << c.what;
}

TEST(RegistryPortList, ReadsTheKeyItIsGiven) {
    MemoryRegistryBackend backend;
    backend.add_value(RootKey::CurrentUser, "Software\\Test\\SERIALCOMM", {"\\Device\\VCP9", kRegSz, sz("\\\\.\\COM19")});
    clsRegistryAccess registry(backend);
    EXPECT_EQ(RegistryPortList(registry, "HKCU\\Software\\Test\\SERIALCOMM").port_names(),
              std::vector<std::string>{"COM19"});
    EXPECT_TRUE(RegistryPortList(registry).port_names().empty());
}

TEST(RegistryPortList, MissingKeyGivesAnEmptyList) {
    MemoryRegistryBackend backend;
    clsRegistryAccess registry(backend);
    EXPECT_TRUE(RegistryPortList(registry).port_names().empty());
}

TEST(ExtendedPortList, ExtraPathsFollowThePlatformPortsWhileTheyExist) {
#ifdef _WIN32
    GTEST_SKIP() << "device paths in the file system are Linux's; Windows ports: win32_device_presence_test.cpp";
#endif
    const auto dir = std::filesystem::temp_directory_path() / ("pagerprog_ports_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string present = (dir / "present").string();
    std::ofstream(present).put('x');
    const std::string absent = (dir / "absent").string();

    FixedPortList platform({"/dev/ttyS0", present});
    ExtendedPortList list(&platform, {absent, present, "/dev/null"});
    EXPECT_EQ(list.port_names(), (std::vector<std::string>{"/dev/ttyS0", present, "/dev/null"}));

    ExtendedPortList extras_only(nullptr, {present, absent});
    EXPECT_EQ(extras_only.port_names(), std::vector<std::string>{present});
    std::filesystem::remove(present);
    EXPECT_TRUE(extras_only.port_names().empty());
    extras_only.set_extra_ports({"/dev/null"});
    EXPECT_EQ(extras_only.port_names(), std::vector<std::string>{"/dev/null"});
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pagerprog
