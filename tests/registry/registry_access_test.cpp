#include "registry/memory_registry_backend.h"
#include "registry/registry_access.h"

#include <gtest/gtest.h>

namespace pagerprog {
namespace {

const std::string kSerialComm = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
// A string value as the registry stores it: the text and its terminating zero.
std::vector<std::uint8_t> sz(std::string_view text) {
    auto b = bytes_of(text);
    b.push_back(0);
    return b;
}
std::vector<std::uint8_t> dword(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

class RegistryAccessTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(backend.open_key_count(), 0) << "a key was left open"; }

    const MemoryRegistryBackend::OpenRecord& last_open() const { return backend.opens().back(); }

    MemoryRegistryBackend backend;
    clsRegistryAccess registry{backend};
    std::vector<std::string> names;
    std::vector<RegistryData> values;
};

TEST_F(RegistryAccessTest, SerialCommPathOpensTheSubkeyUnderLocalMachine) {
    backend.add_value(RootKey::LocalMachine, kSerialComm, {"\\Device\\Serial0", kRegSz, sz("COM1")});
    EXPECT_EQ(registry.EnumValues("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", names, values, -1), 1);
    EXPECT_EQ(last_open().root, RootKey::LocalMachine);
    EXPECT_EQ(last_open().subkey, kSerialComm);
    EXPECT_EQ(names, std::vector<std::string>{"\\Device\\Serial0"});
    EXPECT_EQ(values, std::vector<RegistryData>{std::string("COM1")});
}

struct RootCase {
    const char* path;
    RootKey root;
    const char* subkey;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.path; }

class RootParsingTest : public RegistryAccessTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootParsingTest, PathParsesToRootAndSubkey) {
    registry.ReadString(GetParam().path, "x", "");
    ASSERT_FALSE(backend.opens().empty());
    EXPECT_EQ(last_open().root, GetParam().root);
    EXPECT_EQ(last_open().subkey, GetParam().subkey);
}

INSTANTIATE_TEST_SUITE_P(
    LongAndShortForms, RootParsingTest,
    ::testing::Values(RootCase{"HKEY_CURRENT_USER\\A", RootKey::CurrentUser, "A"},
                      RootCase{"HKEY_LOCAL_MACHINE\\A", RootKey::LocalMachine, "A"},
                      RootCase{"HKEY_CLASSES_ROOT\\A", RootKey::ClassesRoot, "A"},
                      RootCase{"HKEY_USERS\\A", RootKey::Users, "A"},
                      RootCase{"HKEY_PERFORMANCE_DATA\\A", RootKey::PerformanceData, "A"},
                      RootCase{"HKEY_DYN_DATA\\A", RootKey::DynData, "A"},
                      RootCase{"HKEY_CURRENT_CONFIG\\A", RootKey::CurrentConfig, "A"},
                      RootCase{"HKCU\\A", RootKey::CurrentUser, "A"}, RootCase{"HKCR\\A", RootKey::ClassesRoot, "A"},
                      RootCase{"HKUS\\A", RootKey::Users, "A"}, RootCase{"HKPD\\A", RootKey::PerformanceData, "A"},
                      RootCase{"HKDD\\A", RootKey::DynData, "A"}, RootCase{"HKCC\\A", RootKey::CurrentConfig, "A"},
                      RootCase{"hkey_local_machine\\SOFTWARE", RootKey::LocalMachine, "SOFTWARE"},
                      RootCase{"HKey_Local_MACHINE\\SOFTWARE", RootKey::LocalMachine, "SOFTWARE"},
                      RootCase{"hklm\\SOFTWARE", RootKey::LocalMachine, "SOFTWARE"},
                      RootCase{"HKCU", RootKey::CurrentUser, ""},
                      RootCase{"HKLM\\A\\B\\C", RootKey::LocalMachine, "A\\B\\C"},
                      RootCase{"HKXX\\SOFTWARE", RootKey::None, "SOFTWARE"}));

TEST_F(RegistryAccessTest, UnknownRootFailsTheEnumerationAndLeavesTheListsAlone) {
    backend.add_value(RootKey::LocalMachine, "SOFTWARE", {"v", kRegSz, sz("x")});
    names = {"kept"};
    values = {std::string("kept")};
    EXPECT_EQ(registry.EnumValues("HKXX\\SOFTWARE", names, values, -1), -1);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_EQ(values, std::vector<RegistryData>{std::string("kept")});
}

TEST_F(RegistryAccessTest, MissingKeyFailsTheEnumeration) {
    EXPECT_EQ(registry.EnumValues("HKLM\\" + kSerialComm, names, values, -1), -1);
}

TEST_F(RegistryAccessTest, KeyWithoutValuesGivesZeroAndEmptiesTheLists) {
    backend.add_key(RootKey::LocalMachine, kSerialComm);
    names = {"old"};
    values = {std::string("old")};
    EXPECT_EQ(registry.EnumValues("HKLM\\" + kSerialComm, names, values, -1), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(values.empty());
}

TEST_F(RegistryAccessTest, EachTypeIsListedInEnumerationOrder) {
    backend.add_value(RootKey::LocalMachine, "K", {"  padded name ", kRegSz, sz("  COM3")});
    backend.add_value(RootKey::LocalMachine, "K", {"bin", kRegBinary, {0x01, 0xAB}});
    backend.add_value(RootKey::LocalMachine, "K", {"nobin", kRegBinary, {}});
    backend.add_value(RootKey::LocalMachine, "K", {"num", kRegDword, dword(0xFFFFFFFE)});
    backend.add_value(RootKey::LocalMachine, "K", {"multi", 7, sz("a")});

    ASSERT_EQ(registry.EnumValues("HKLM\\K", names, values, -1), 5);
    EXPECT_EQ(names, (std::vector<std::string>{"padded name", "bin", "nobin", "num", "multi"}));
    EXPECT_EQ(values, (std::vector<RegistryData>{std::string("COM3"), std::string("01 AB"), std::string(""),
                                                 std::int32_t{-2}, std::monostate{}}));
}

TEST_F(RegistryAccessTest, OnlyTypeSkipsOtherTypesAndCountsTheRest) {
    backend.add_value(RootKey::LocalMachine, "K", {"a", kRegSz, sz("COM1")});
    backend.add_value(RootKey::LocalMachine, "K", {"n", kRegDword, dword(7)});
    backend.add_value(RootKey::LocalMachine, "K", {"b", kRegSz, sz("COM2")});
    EXPECT_EQ(registry.EnumValues("HKLM\\K", names, values, kRegSz), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(registry.EnumValues("HKLM\\K", names, values, kRegDword), 1);
    EXPECT_EQ(values, std::vector<RegistryData>{std::int32_t{7}});
}

TEST_F(RegistryAccessTest, ValuesTooLongForTheBufferAreListedWithDefaults) {
    const std::string long_text(clsRegistryAccess::kBufferSize, 'x');  // plus its zero: 256 bytes
    backend.add_value(RootKey::LocalMachine, "K", {"s", kRegSz, sz(long_text)});
    backend.add_value(RootKey::LocalMachine, "K", {"n", kRegDword, {1, 2, 3, 4, 5, 6, 7, 8}});
    ASSERT_EQ(registry.EnumValues("HKLM\\K", names, values, -1), 2);
    EXPECT_EQ(values, (std::vector<RegistryData>{std::string(""), std::int32_t{0}}));
}

TEST_F(RegistryAccessTest, AFailingEnumerationEndsTheList) {
    backend.add_value(RootKey::LocalMachine, "K", {"a", kRegSz, sz("COM1")});
    backend.add_value(RootKey::LocalMachine, "K", {"b", kRegSz, sz("COM2")});
    backend.fail_enumeration_at(RootKey::LocalMachine, "K", 1);
    EXPECT_EQ(registry.EnumValues("HKLM\\K", names, values, -1), 1);
    EXPECT_EQ(names, std::vector<std::string>{"a"});
}

TEST_F(RegistryAccessTest, ReadStringDropsLeadingSpacesAndTheTerminatingZero) {
    backend.add_value(RootKey::CurrentUser, "S", {"v", kRegSz, sz("  text  ")});
    backend.add_value(RootKey::CurrentUser, "S", {"unterminated", kRegSz, bytes_of("abc")});
    backend.add_value(RootKey::CurrentUser, "S", {"empty", kRegSz, {}});
    EXPECT_EQ(registry.ReadString("HKCU\\S", "v", "d"), "text  ");
    EXPECT_EQ(registry.ReadString("HKCU\\S", "unterminated", "d"), "abc");
    EXPECT_EQ(registry.ReadString("HKCU\\S", "empty", "d"), "");
    EXPECT_EQ(last_open().access, RegistryBackend::Access::Read);
}

TEST_F(RegistryAccessTest, ReadsFallBackToTheirDefaults) {
    backend.add_value(RootKey::CurrentUser, "S", {"n", kRegDword, dword(42)});
    EXPECT_EQ(registry.ReadString("HKCU\\S", "missing", "dflt"), "dflt");
    EXPECT_EQ(registry.ReadString("HKCU\\Nowhere", "n", "dflt"), "dflt");
    EXPECT_EQ(registry.ReadDWORD("HKCU\\S", "missing", 9), 9);
    EXPECT_EQ(registry.ReadDWORD("HKXX\\S", "n", 9), 9);
    EXPECT_EQ(registry.ReadDWORD("HKCU\\S", "n", 9), 42);
}

TEST(BinToStr, EachByteBecomesASpaceAndTwoUpperCaseDigits) {
    EXPECT_EQ(clsRegistryAccess::BinToStr(""), "");
    EXPECT_EQ(clsRegistryAccess::BinToStr(std::string("\x01\xab\x00\xff", 4)), " 01 AB 00 FF");
}

}  // namespace
}  // namespace pagerprog
