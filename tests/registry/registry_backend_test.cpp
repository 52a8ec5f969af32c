// One table of registry cases for every backend: the in-memory registry here,
// the Windows registry in win32_registry_test.cpp. Values are planted in name
// order because that is the one order both keep: Windows lists values as they
// were made, Wine sorts them by name.

#include "registry/memory_registry_backend.h"
#include "registry/planted_registry.h"
#include "registry/registry_access.h"

#include <gtest/gtest.h>

#include <optional>

namespace pagerprog::test {
namespace {

using Status = RegistryBackend::EnumStatus;

// Opens a key for one case and closes it again.
class Opened {
public:
    Opened(RegistryBackend& backend, RootKey root, const std::string& subkey,
           RegistryBackend::Access access = RegistryBackend::Access::Default)
        : backend_(backend), key_(backend.open_key(root, subkey, access)) {}
    ~Opened() {
        if (key_)
            backend_.close_key(*key_);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    bool ok() const { return key_.has_value(); }
    RegistryBackend::Key key() const { return *key_; }

private:
    RegistryBackend& backend_;
    std::optional<RegistryBackend::Key> key_;
};

bool same_entry(const RegistryEntry& a, const RegistryEntry& b) {
    return a.name == b.name && a.type == b.type && a.data == b.data;
}

TEST_P(RegistryBackendCases, OpensAPlantedKeyInAnyCaseAndNothingElse) {
    planted->add_key("Ports\\Serial");
    const RootKey root = planted->root();
    for (const auto access : {RegistryBackend::Access::Default, RegistryBackend::Access::Read}) {
        EXPECT_TRUE(Opened(backend(), root, planted->path_of("Ports\\Serial"), access).ok());
        EXPECT_TRUE(Opened(backend(), root, planted->path_of("PORTS\\sERIAL"), access).ok());
        EXPECT_FALSE(Opened(backend(), root, planted->path_of("Ports\\Missing"), access).ok());
        EXPECT_FALSE(Opened(backend(), RootKey::None, planted->path_of("Ports\\Serial"), access).ok());
    }
}

TEST_P(RegistryBackendCases, EnumeratesEveryValueWithItsTypeAndBytesThenSaysNoMore) {
    const std::vector<RegistryEntry> values{
        {"a string", kRegSz, sz("COM10")},
        {"b binary", kRegBinary, {0x00, 0xFF, 0x10}},
        {"c number", kRegDword, dword(0xFFFFFFFE)},
        {"d empty string", kRegSz, {}},
        {"e multi", 7, {'x', 0, 0}},
    };
    for (const RegistryEntry& v : values)
        planted->add_value("K", v);

    const Opened key(backend(), planted->root(), planted->path_of("K"));
    ASSERT_TRUE(key.ok());
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        RegistryEntry got;
        ASSERT_EQ(backend().enum_value(key.key(), i, 255, 255, got), Status::Entry) << i;
        EXPECT_TRUE(same_entry(got, values[i])) << i << ": " << got.name << " type " << got.type << ", "
                                                << got.data.size() << " bytes";
    }
    RegistryEntry past;
    EXPECT_EQ(backend().enum_value(key.key(), static_cast<std::uint32_t>(values.size()), 255, 255, past),
              Status::NoMoreItems);
}

TEST_P(RegistryBackendCases, AKeyWithoutValuesHasNoFirstValue) {
    planted->add_key("Empty");
    const Opened key(backend(), planted->root(), planted->path_of("Empty"));
    ASSERT_TRUE(key.ok());
    RegistryEntry entry;
    EXPECT_EQ(backend().enum_value(key.key(), 0, 255, 255, entry), Status::NoMoreItems);
}

struct CapacityCase {
    std::size_t name_length;
    std::size_t data_length;
    std::size_t listed_name_length;
    bool data_listed;
};

TEST_P(RegistryBackendCases, LongNamesAreCutAndDataTooLongForTheBufferIsLeftOut) {
    const CapacityCase cases[] = {
        {255, 255, 255, true},   // both fill their buffers exactly
        {256, 10, 255, true},    // the name is cut to the buffer
        {300, 255, 255, true},
        {10, 256, 10, false},    // the data does not fit: the value is listed without it
        {400, 300, 255, false},
    };
    std::vector<RegistryEntry> planted_values;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A leading letter per case keeps name order and enumeration order alike.
        std::string name(cases[i].name_length, 'n');
        name[0] = static_cast<char>('a' + i);
        planted_values.push_back({name, kRegBinary, std::vector<std::uint8_t>(cases[i].data_length, 0x5A)});
        planted->add_value("Long", planted_values.back());
    }
    const Opened key(backend(), planted->root(), planted->path_of("Long"));
    ASSERT_TRUE(key.ok());
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        RegistryEntry got;
        ASSERT_EQ(backend().enum_value(key.key(), i, 255, 255, got), Status::Entry) << i;
        EXPECT_EQ(got.name, planted_values[i].name.substr(0, cases[i].listed_name_length)) << i;
        EXPECT_EQ(got.type, kRegBinary) << i;
        EXPECT_EQ(got.data, cases[i].data_listed ? planted_values[i].data : std::vector<std::uint8_t>{}) << i;
    }
}

TEST_P(RegistryBackendCases, QueriesAValueByNameInAnyCaseWhenItFitsTheBuffer) {
    planted->add_value("Q", {"Port", kRegSz, sz("COM3")});
    planted->add_value("Q", {"Speed", kRegDword, dword(9600)});
    const Opened key(backend(), planted->root(), planted->path_of("Q"), RegistryBackend::Access::Read);
    ASSERT_TRUE(key.ok());

    EXPECT_EQ(backend().query_value(key.key(), "Port", 255), sz("COM3"));
    EXPECT_EQ(backend().query_value(key.key(), "pORT", 255), sz("COM3"));
    EXPECT_EQ(backend().query_value(key.key(), "Port", 5), sz("COM3"));  // text and zero fill it exactly
    EXPECT_EQ(backend().query_value(key.key(), "Port", 4), std::nullopt);
    EXPECT_EQ(backend().query_value(key.key(), "Speed", 4), dword(9600));
    EXPECT_EQ(backend().query_value(key.key(), "Missing", 255), std::nullopt);
}

// The registry class on top reads a key of the current user alike on every
// backend: the path parsed, the key opened, every value listed.
TEST_P(RegistryBackendCases, TheRegistryClassListsAKeyOfTheCurrentUser) {
    ASSERT_EQ(planted->root(), RootKey::CurrentUser);
    planted->add_value("SERIALCOMM", {"\\Device\\Serial0", kRegSz, sz("COM1")});
    planted->add_value("SERIALCOMM", {"\\Device\\Serial1", kRegSz, sz("  COM10")});
    planted->add_value("SERIALCOMM", {"\\Device\\Serial2", kRegDword, dword(12)});
    clsRegistryAccess registry(backend());
    std::vector<std::string> names;
    std::vector<RegistryData> values;
    for (const std::string root : {"HKCU\\", "HKEY_CURRENT_USER\\", "hkey_current_user\\"}) {
        ASSERT_EQ(registry.EnumValues(root + planted->path_of("SERIALCOMM"), names, values, -1), 3) << root;
        EXPECT_EQ(names, (std::vector<std::string>{"\\Device\\Serial0", "\\Device\\Serial1", "\\Device\\Serial2"}));
        EXPECT_EQ(values, (std::vector<RegistryData>{std::string("COM1"), std::string("COM10"), std::int32_t{12}}));
    }
    EXPECT_EQ(registry.EnumValues("HKCU\\" + planted->path_of("Missing"), names, values, -1), -1);
    EXPECT_EQ(registry.ReadString("HKCU\\" + planted->path_of("SERIALCOMM"), "\\Device\\Serial9", "none"), "none");
    EXPECT_EQ(registry.ReadDWORD("HKCU\\" + planted->path_of("SERIALCOMM"), "\\device\\serial2", 0), 12);
}

// The in-memory registry, planted through its own calls.
class MemoryPlantedRegistry final : public PlantedRegistry {
public:
    RegistryBackend& backend() override { return backend_; }
    RootKey root() const override { return RootKey::CurrentUser; }
    std::string base() const override { return "Software\\pagerprog-tests"; }
    void add_key(const std::string& subkey) override { backend_.add_key(root(), path_of(subkey)); }
    void add_value(const std::string& subkey, const RegistryEntry& entry) override {
        backend_.add_value(root(), path_of(subkey), entry);
    }

private:
    MemoryRegistryBackend backend_;
};

INSTANTIATE_TEST_SUITE_P(Memory, RegistryBackendCases,
                         ::testing::Values(RegistryKind{"memory", [] {
                             return std::unique_ptr<PlantedRegistry>(std::make_unique<MemoryPlantedRegistry>());
                         }}),
                         [](const auto&) { return std::string("memory"); });

}  // namespace
}  // namespace pagerprog::test
