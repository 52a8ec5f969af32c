#pragma once
// A registry backend with keys and values planted in it by a test: the
// in-memory registry, and on Windows the real registry under a key of the
// test's own in HKEY_CURRENT_USER. The backend cases run against each.

#include "registry/registry_backend.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pagerprog::test {

class PlantedRegistry {
public:
    virtual ~PlantedRegistry() = default;

    virtual RegistryBackend& backend() = 0;
    // Where the planted keys lie: subkey paths below are relative to it.
    virtual RootKey root() const = 0;
    virtual std::string base() const = 0;

    virtual void add_key(const std::string& subkey) = 0;
    virtual void add_value(const std::string& subkey, const RegistryEntry& entry) = 0;

    std::string path_of(const std::string& subkey) const { return base() + "\\" + subkey; }
};

struct RegistryKind {
    const char* name;
    std::function<std::unique_ptr<PlantedRegistry>()> make;
};

inline void PrintTo(const RegistryKind& kind, std::ostream* os) { *os << kind.name; }

// Value data as the registry keeps it.
inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
inline std::vector<std::uint8_t> sz(std::string_view text) {
    auto b = bytes_of(text);
    b.push_back(0);
    return b;
}
inline std::vector<std::uint8_t> dword(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace pagerprog::test

#include <gtest/gtest.h>

namespace pagerprog::test {

// The cases every registry backend must pass alike (registry_backend_test.cpp);
// each backend's file instantiates them with its own kind.
class RegistryBackendCases : public ::testing::TestWithParam<RegistryKind> {
protected:
    void SetUp() override { planted = GetParam().make(); }
    RegistryBackend& backend() { return planted->backend(); }

    std::unique_ptr<PlantedRegistry> planted;
};

}  // namespace pagerprog::test
