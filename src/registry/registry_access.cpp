#include "registry/registry_access.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pagerprog {

namespace {

struct RootName {
    std::string_view long_form;
    std::string_view short_form;
    RootKey key;
};

constexpr std::array<RootName, 7> kRootNames{{
    {"HKEY_CURRENT_USER", "HKCU", RootKey::CurrentUser},
    {"HKEY_LOCAL_MACHINE", "HKLM", RootKey::LocalMachine},
    {"HKEY_CLASSES_ROOT", "HKCR", RootKey::ClassesRoot},
    {"HKEY_USERS", "HKUS", RootKey::Users},
    {"HKEY_PERFORMANCE_DATA", "HKPD", RootKey::PerformanceData},
    {"HKEY_DYN_DATA", "HKDD", RootKey::DynData},
    {"HKEY_CURRENT_CONFIG", "HKCC", RootKey::CurrentConfig},
}};

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string upper_case(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

// Replaces every occurrence of `from` (any case) by `to`.
std::string replace_ignoring_case(std::string_view text, std::string_view from, std::string_view to) {
    const std::string haystack = upper_case(text);
    const std::string needle = upper_case(from);
    std::string out;
    std::size_t start = 0;
    for (std::size_t hit = haystack.find(needle); hit != std::string::npos;
         hit = haystack.find(needle, start)) {
        out.append(text.substr(start, hit - start)).append(to);
        start = hit + needle.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string trim_spaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A registry key opened for one call and closed when the call ends.
class OpenKey {
public:
    OpenKey(RegistryBackend& backend, RootKey root, const std::string& subkey, RegistryBackend::Access access)
        : backend_(backend), key_(backend.open_key(root, subkey, access)) {}
    ~OpenKey() {
        if (key_)
            backend_.close_key(*key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    explicit operator bool() const { return key_.has_value(); }
    RegistryBackend::Key key() const { return *key_; }

private:
    RegistryBackend& backend_;
    std::optional<RegistryBackend::Key> key_;
};

}  // namespace

RootKey clsRegistryAccess::split_root_key(std::string_view path) {
    std::string normalised(path);
    for (const RootName& root : kRootNames)
        normalised = replace_ignoring_case(normalised, root.long_form, root.short_form);

    const auto backslash = normalised.find('\\');
    std::string root_text;
    if (backslash == std::string::npos) {
        root_text = upper_case(normalised);
        sub_key_.clear();
    } else {
        root_text = upper_case(std::string_view(normalised).substr(0, 4));
        sub_key_ = normalised.substr(backslash + 1);
    }

    root_key_ = RootKey::None;
    for (const RootName& root : kRootNames) {
        if (root.short_form == root_text)
            root_key_ = root.key;
    }
    return root_key_;
}

std::int32_t clsRegistryAccess::EnumValues(std::string_view sPath, std::vector<std::string>& sName,
                                           std::vector<RegistryData>& sValue, std::int32_t OnlyType) {
    const RootKey root = split_root_key(sPath);
    const OpenKey key(backend_, root, sub_key_, RegistryBackend::Access::Default);
    if (!key)
        return -1;

    sName.clear();
    sValue.clear();
    RegistryEntry entry;
    // A failing enumeration ends the list: the index would otherwise run on
    // for as long as the key keeps failing (a key deleted meanwhile).
    for (std::uint32_t index = 0;
         backend_.enum_value(key.key(), index, kBufferSize, kBufferSize, entry) ==
         RegistryBackend::EnumStatus::Entry;
         ++index) {
        if (OnlyType != -1 && static_cast<std::uint32_t>(OnlyType) != entry.type)
            continue;
        sName.push_back(trim_spaces(entry.name));
        sValue.push_back(listed_data(sPath, entry));
    }
    return static_cast<std::int32_t>(sName.size());
}

RegistryData clsRegistryAccess::listed_data(std::string_view path, const RegistryEntry& entry) {
    switch (entry.type) {
    case kRegSz:
        return ReadString(path, entry.name, "");
    case kRegBinary:
        if (entry.data.empty())
            return std::string();
        return trim_spaces(BinToStr(as_text(entry.data)));
    case kRegDword:
        return ReadDWORD(path, entry.name, 0);
    default:
        return std::monostate{};
    }
}

std::optional<std::vector<std::uint8_t>> clsRegistryAccess::query(std::string_view sPath, std::string_view sName,
                                                                  std::size_t capacity) {
    const RootKey root = split_root_key(sPath);
    const OpenKey key(backend_, root, sub_key_, RegistryBackend::Access::Read);
    if (!key)
        return std::nullopt;
    return backend_.query_value(key.key(), std::string(sName), capacity);
}

std::string clsRegistryAccess::ReadString(std::string_view sPath, std::string_view sName,
                                          std::string_view sDefault) {
    const auto data = query(sPath, sName, kBufferSize);
    if (!data)
        return std::string(sDefault);
    std::string text = trim_spaces(as_text(*data));
    // Stored strings end in a zero; data without one keeps its last character.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::int32_t clsRegistryAccess::ReadDWORD(std::string_view sPath, std::string_view sName, std::int32_t lDefault) {
    const auto data = query(sPath, sName, sizeof(std::uint32_t));
    if (!data)
        return lDefault;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < data->size(); ++i)
        value |= static_cast<std::uint32_t>((*data)[i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

std::string clsRegistryAccess::BinToStr(std::string_view sStr) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(sStr.size() * 3);
    for (const char c : sStr) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(' ');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
    return out;
}

}  // namespace pagerprog
