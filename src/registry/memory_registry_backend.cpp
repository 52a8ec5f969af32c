#include "registry/memory_registry_backend.h"

#include <algorithm>
#include <cctype>

namespace pagerprog {

namespace {

std::string folded(const std::string& text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

}  // namespace

MemoryRegistryBackend::Path MemoryRegistryBackend::path_of(RootKey root, const std::string& subkey) {
    return {root, folded(subkey)};
}

void MemoryRegistryBackend::add_key(RootKey root, const std::string& subkey) { keys_[path_of(root, subkey)]; }

void MemoryRegistryBackend::add_value(RootKey root, const std::string& subkey, RegistryEntry entry) {
    keys_[path_of(root, subkey)].values.push_back(std::move(entry));
}

void MemoryRegistryBackend::fail_enumeration_at(RootKey root, const std::string& subkey, std::uint32_t index) {
    keys_[path_of(root, subkey)].failing_index = index;
}

std::optional<RegistryBackend::Key> MemoryRegistryBackend::open_key(RootKey root, const std::string& subkey,
                                                                    Access access) {
    opens_.push_back({root, subkey, access});
    const Path path = path_of(root, subkey);
    if (root == RootKey::None || !keys_.contains(path))
        return std::nullopt;
    const Key key = next_key_++;
    open_[key] = path;
    return key;
}

void MemoryRegistryBackend::close_key(Key key) { open_.erase(key); }

const MemoryRegistryBackend::StoredKey* MemoryRegistryBackend::stored(Key key) const {
    const auto open = open_.find(key);
    if (open == open_.end())
        return nullptr;
    return &keys_.at(open->second);
}

RegistryBackend::EnumStatus MemoryRegistryBackend::enum_value(Key key, std::uint32_t index,
                                                              std::size_t name_capacity,
                                                              std::size_t data_capacity, RegistryEntry& entry) {
    const StoredKey* k = stored(key);
    if (k == nullptr || (k->failing_index && index >= *k->failing_index))
        return EnumStatus::Failed;
    if (index >= k->values.size())
        return EnumStatus::NoMoreItems;
    const RegistryEntry& value = k->values[index];
    entry.name = value.name.substr(0, name_capacity);
    entry.type = value.type;
    entry.data = value.data.size() <= data_capacity ? value.data : std::vector<std::uint8_t>{};
    return EnumStatus::Entry;
}

std::optional<std::vector<std::uint8_t>> MemoryRegistryBackend::query_value(Key key, const std::string& name,
                                                                            std::size_t data_capacity) {
    const StoredKey* k = stored(key);
    if (k == nullptr)
        return std::nullopt;
    const auto value = std::find_if(k->values.begin(), k->values.end(),
                                    [&](const RegistryEntry& e) { return folded(e.name) == folded(name); });
    if (value == k->values.end() || value->data.size() > data_capacity)
        return std::nullopt;
    return value->data;
}

}  // namespace pagerprog
