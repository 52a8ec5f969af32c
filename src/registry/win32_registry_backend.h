#pragma once
// The Windows registry through advapi32 (8-bit calls, names and data in the
// system code page). Built on Windows only.

#include "registry/registry_backend.h"

namespace pagerprog {

class Win32RegistryBackend final : public RegistryBackend {
public:
    std::optional<Key> open_key(RootKey root, const std::string& subkey, Access access) override;
    void close_key(Key key) override;
    EnumStatus enum_value(Key key, std::uint32_t index, std::size_t name_capacity, std::size_t data_capacity,
                          RegistryEntry& entry) override;
    std::optional<std::vector<std::uint8_t>> query_value(Key key, const std::string& name,
                                                         std::size_t data_capacity) override;
};

}  // namespace pagerprog
