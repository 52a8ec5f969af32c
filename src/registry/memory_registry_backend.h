#pragma once
// A registry held in memory: the stand-in on platforms without one, and the
// registry the tests fill. Subkey paths and value names match without regard
// to case, as they do in the real registry.

#include "registry/registry_backend.h"

#include <map>
#include <utility>

namespace pagerprog {

class MemoryRegistryBackend final : public RegistryBackend {
public:
    struct OpenRecord {
        RootKey root;
        std::string subkey;
        Access access;
    };

    // Creates the key (empty) if needed.
    void add_key(RootKey root, const std::string& subkey);
    // Appends a value to the key, creating the key if needed.
    void add_value(RootKey root, const std::string& subkey, RegistryEntry entry);
    // Makes every enumeration of the key fail from value `index` on.
    void fail_enumeration_at(RootKey root, const std::string& subkey, std::uint32_t index);

    // Every open asked for, in order, whether it succeeded or not.
    const std::vector<OpenRecord>& opens() const { return opens_; }
    int open_key_count() const { return static_cast<int>(open_.size()); }

    std::optional<Key> open_key(RootKey root, const std::string& subkey, Access access) override;
    void close_key(Key key) override;
    EnumStatus enum_value(Key key, std::uint32_t index, std::size_t name_capacity, std::size_t data_capacity,
                          RegistryEntry& entry) override;
    std::optional<std::vector<std::uint8_t>> query_value(Key key, const std::string& name,
                                                         std::size_t data_capacity) override;

private:
    struct StoredKey {
        std::vector<RegistryEntry> values;
        std::optional<std::uint32_t> failing_index;
    };
    using Path = std::pair<RootKey, std::string>;

    static Path path_of(RootKey root, const std::string& subkey);
    const StoredKey* stored(Key key) const;

    std::map<Path, StoredKey> keys_;
    std::map<Key, Path> open_;
    std::vector<OpenRecord> opens_;
    Key next_key_ = 1;
};

}  // namespace pagerprog
