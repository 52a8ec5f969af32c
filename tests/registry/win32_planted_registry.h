#pragma once
// The Windows registry with keys planted by a test under HKEY_CURRENT_USER
// (Wine has a registry of its own, so this runs there too). Each instance
// plants below a key named for the process and the instance and removes it
// again. Windows only.

#include "registry/planted_registry.h"
#include "registry/win32_registry_backend.h"

#include <stdexcept>
#include <string>

#include <windows.h>

namespace pagerprog::test {

class Win32PlantedRegistry final : public PlantedRegistry {
public:
    Win32PlantedRegistry()
        : base_("Software\\pagerprog-tests-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(next_number_++)) {}
    ~Win32PlantedRegistry() override { RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str()); }

    RegistryBackend& backend() override { return backend_; }
    RootKey root() const override { return RootKey::CurrentUser; }
    std::string base() const override { return base_; }

    void add_key(const std::string& subkey) override { RegCloseKey(created(subkey)); }

    void add_value(const std::string& subkey, const RegistryEntry& entry) override {
        const HKEY key = created(subkey);
        const LONG result = RegSetValueExA(key, entry.name.c_str(), 0, entry.type,
                                           entry.data.empty() ? nullptr : entry.data.data(),
                                           static_cast<DWORD>(entry.data.size()));
        RegCloseKey(key);
        if (result != ERROR_SUCCESS)
            throw std::runtime_error("cannot plant value " + entry.name + ": error " + std::to_string(result));
    }

private:
    HKEY created(const std::string& subkey) const {
        HKEY key = nullptr;
        const LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, path_of(subkey).c_str(), 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (result != ERROR_SUCCESS)
            throw std::runtime_error("cannot plant key " + subkey + ": error " + std::to_string(result));
        return key;
    }

    static inline int next_number_ = 0;
    std::string base_;
    Win32RegistryBackend backend_;
};

}  // namespace pagerprog::test
