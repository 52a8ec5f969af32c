#pragma once
// Registry access as the serial port list needs it: value enumeration and the
// string and number reads it rests on.

#include "registry/registry_backend.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pagerprog {

// One listed value: text for strings and binary data, a number for 32-bit
// values, empty for every other type.
using RegistryData = std::variant<std::monostate, std::string, std::int32_t>;

class clsRegistryAccess {
public:
    // Buffer size of every name and data read.
    static constexpr std::size_t kBufferSize = 255;

    explicit clsRegistryAccess(RegistryBackend& backend) : backend_(backend) {}

    // Kept for callers that create keys; the reads never consult it.
    bool CreateKeyIfDoesntExists = true;

    // Lists the values of `sPath` whose type is `OnlyType` (all of them for -1).
    // Returns how many were listed, or -1 when the key cannot be opened, in
    // which case both lists are left as they were.
    std::int32_t EnumValues(std::string_view sPath, std::vector<std::string>& sName,
                            std::vector<RegistryData>& sValue, std::int32_t OnlyType);

    std::string ReadString(std::string_view sPath, std::string_view sName, std::string_view sDefault);
    std::int32_t ReadDWORD(std::string_view sPath, std::string_view sName, std::int32_t lDefault);

    // Each byte as " XX" (upper-case hexadecimal).
    static std::string BinToStr(std::string_view sStr);

private:
    RootKey split_root_key(std::string_view path);
    RegistryData listed_data(std::string_view path, const RegistryEntry& entry);
    std::optional<std::vector<std::uint8_t>> query(std::string_view sPath, std::string_view sName,
                                                   std::size_t capacity);

    RegistryBackend& backend_;
    RootKey root_key_ = RootKey::None;
    std::string sub_key_;
};

}  // namespace pagerprog
