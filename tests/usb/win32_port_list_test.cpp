// The Windows side of the serial port list: SERIALCOMM values read from the
// real registry (planted under HKEY_CURRENT_USER, since the hardware key is
// the system's), and ports named by the technician found in the device
// namespace rather than the file system; a refused port in the technician's
// words.

#include "link/usb/device_presence.h"
#include "link/usb/port_list.h"
#include "link/usb/port_trouble.h"
#include "registry/win32_planted_registry.h"

#include <gtest/gtest.h>

namespace pagerprog::test {
namespace {

TEST(Win32RegistryPortList, ListsPlantedSerialCommValuesBeyondCom9) {
    Win32PlantedRegistry planted;
    planted.add_value("SERIALCOMM", {"\\Device\\Serial0", kRegSz, sz("COM1")});
    planted.add_value("SERIALCOMM", {"\\Device\\VCP0", kRegSz, sz("COM10")});
    planted.add_value("SERIALCOMM", {"\\Device\\VCP1", kRegSz, sz("\\\\.\\COM11")});
    planted.add_value("SERIALCOMM", {"\\Device\\Wrong", kRegDword, dword(5)});
    clsRegistryAccess registry(planted.backend());
    RegistryPortList list(registry, "HKCU\\" + planted.path_of("SERIALCOMM"));
    EXPECT_EQ(list.port_names(), (std::vector<std::string>{"COM1", "COM10", "COM11"}));
}

TEST(Win32DevicePresence, PortsAreLookedUpInTheDeviceNamespace) {
    EXPECT_TRUE(serial_device_present("NUL"));
    EXPECT_TRUE(serial_device_present("\\\\.\\NUL"));
    EXPECT_FALSE(serial_device_present("COM250"));
    EXPECT_FALSE(serial_device_present("\\\\.\\COM250"));
    EXPECT_FALSE(serial_device_present("C:\\windows"));  // a folder is no device
}

TEST(Win32ExtendedPortList, AnExtraPortCountsWhileTheSystemHasTheDevice) {
    class OnePlatformPort final : public SerialPortList {
        std::vector<std::string> port_names() override { return {"COM1"}; }
    } platform;
    ExtendedPortList list(&platform, {"COM250", "NUL", "COM1"});
    EXPECT_EQ(list.port_names(), (std::vector<std::string>{"COM1", "NUL"}));
}

// A port Windows lists but will not open is held by another program: rights
// on serial ports are not the technician's to change there.
TEST(Win32PortTrouble, ARefusedPortIsBusy) {
    const OpenFailure failure = refused_device("COM10");
    EXPECT_EQ(failure.cause, OpenFailure::Cause::Busy);
    EXPECT_EQ(failure.group, "");
    EXPECT_EQ(port_trouble_text({"COM10", failure}), "COM10: busy: another program is using it");
}

}  // namespace
}  // namespace pagerprog::test
