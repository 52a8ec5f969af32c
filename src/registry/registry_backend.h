#pragma once
// The few registry calls the registry class rests on. The Windows build talks
// to advapi32; other platforms and the tests use an in-memory registry.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pagerprog {

// The predefined keys a path may start with; None stands for a root the class
// did not recognise, which no backend can open.
enum class RootKey {
    None,
    CurrentUser,
    LocalMachine,
    ClassesRoot,
    Users,
    PerformanceData,
    DynData,
    CurrentConfig,
};

// Value types the registry class tells apart.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

struct RegistryEntry {
    std::string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

class RegistryBackend {
public:
    using Key = std::uintptr_t;
    // Default is what a plain open grants; Read asks for read access only.
    enum class Access { Default, Read };
    enum class EnumStatus { Entry, NoMoreItems, Failed };

    virtual ~RegistryBackend() = default;

    virtual std::optional<Key> open_key(RootKey root, const std::string& subkey, Access access) = 0;
    virtual void close_key(Key key) = 0;

    // The value at `index` in enumeration order. Names are cut to
    // `name_capacity` characters; data longer than `data_capacity` bytes does
    // not fit the caller's buffer and comes back empty.
    virtual EnumStatus enum_value(Key key, std::uint32_t index, std::size_t name_capacity,
                                  std::size_t data_capacity, RegistryEntry& entry) = 0;

    // The data of value `name`, whatever its type; nothing when the value is
    // missing or its data is longer than `data_capacity` bytes.
    virtual std::optional<std::vector<std::uint8_t>> query_value(Key key, const std::string& name,
                                                                 std::size_t data_capacity) = 0;
};

}  // namespace pagerprog
