#include "registry/win32_registry_backend.h"

#include <windows.h>

#include <algorithm>

namespace pagerprog {

namespace {

HKEY predefined_key(RootKey root) {
    switch (root) {
    case RootKey::CurrentUser: return HKEY_CURRENT_USER;
    case RootKey::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RootKey::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RootKey::Users: return HKEY_USERS;
    case RootKey::PerformanceData: return HKEY_PERFORMANCE_DATA;
    case RootKey::DynData: return HKEY_DYN_DATA;
    case RootKey::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case RootKey::None: break;
    }
    return nullptr;
}

HKEY as_hkey(RegistryBackend::Key key) { return reinterpret_cast<HKEY>(key); }

// The registry's own limit on the length of a value name.
constexpr std::size_t kLongestValueName = 16383;

}  // namespace

std::optional<RegistryBackend::Key> Win32RegistryBackend::open_key(RootKey root, const std::string& subkey,
                                                                   Access access) {
    const HKEY parent = predefined_key(root);
    if (parent == nullptr)
        return std::nullopt;
    HKEY key = nullptr;
    const LONG result = access == Access::Read ? RegOpenKeyExA(parent, subkey.c_str(), 0, KEY_READ, &key)
                                               : RegOpenKeyA(parent, subkey.c_str(), &key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return reinterpret_cast<Key>(key);
}

void Win32RegistryBackend::close_key(Key key) { RegCloseKey(as_hkey(key)); }

RegistryBackend::EnumStatus Win32RegistryBackend::enum_value(Key key, std::uint32_t index,
                                                             std::size_t name_capacity,
                                                             std::size_t data_capacity, RegistryEntry& entry) {
    // The name is read whole and then cut to the caller's buffer: advapi32
    // refuses a name longer than its buffer instead of cutting it.
    std::string name(kLongestValueName + 1, '\0');
    std::vector<std::uint8_t> data(data_capacity);
    DWORD name_length = static_cast<DWORD>(name.size());
    DWORD data_length = static_cast<DWORD>(data.size());
    DWORD type = 0;
    LONG result = RegEnumValueA(as_hkey(key), index, name.data(), &name_length, nullptr, &type, data.data(),
                                &data_length);
    if (result == ERROR_MORE_DATA) {
        // The data does not fit: list the value by name alone.
        name_length = static_cast<DWORD>(name.size());
        data_length = 0;
        result = RegEnumValueA(as_hkey(key), index, name.data(), &name_length, nullptr, &type, nullptr, nullptr);
    }
    if (result == ERROR_NO_MORE_ITEMS)
        return EnumStatus::NoMoreItems;
    if (result != ERROR_SUCCESS)
        return EnumStatus::Failed;
    entry.name.assign(name.data(), std::min<std::size_t>(name_length, name_capacity));
    entry.type = type;
    entry.data.assign(data.begin(), data.begin() + data_length);
    return EnumStatus::Entry;
}

std::optional<std::vector<std::uint8_t>> Win32RegistryBackend::query_value(Key key, const std::string& name,
                                                                           std::size_t data_capacity) {
    std::vector<std::uint8_t> data(data_capacity);
    DWORD length = static_cast<DWORD>(data.size());
    if (RegQueryValueExA(as_hkey(key), name.c_str(), nullptr, nullptr, data.data(), &length) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(length);
    return data;
}

}  // namespace pagerprog
