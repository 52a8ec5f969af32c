/*
 * Tells whether names are one file by comparing the device and inode numbers that fstat gives for
 * a path-only descriptor, which Descriptor closes on return.
 */
#include "files/file_identity.h"

#include "files/descriptor.h"

namespace pagerprog {

bool same_identity(const FileStatus& a, const FileStatus& b) { return a.device == b.device && a.inode == b.inode; }

std::optional<FileStatus> identity_of(const std::string& path) {
    const Descriptor look(system_calls().open(path.c_str(), kOpenPathOnly, 0));
    FileStatus facts;
    if (!look.valid() || system_calls().fstat(look.get(), &facts) != 0) return std::nullopt;
    return facts;
}

bool same_file(const std::string& a, const std::string& b) {
    const auto first = identity_of(a);
    const auto second = identity_of(b);
    // False when either path cannot be looked at, so two missing names are never one file.
    return first && second && same_identity(*first, *second);
}

std::vector<std::string> one_name_per_file(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    std::vector<FileStatus> seen;
    for (const std::string& name : names) {
        const auto identity = identity_of(name);
        if (identity) {
            bool named = false;
            for (const FileStatus& other : seen) named = named || same_identity(other, *identity);
            if (named) continue;
            // A name that cannot be looked at is never recorded here, so every repeat of it is
            // kept.
            seen.push_back(*identity);
        }
        kept.push_back(name);
    }
    return kept;
}

}  // namespace pagerprog
