#include "link/usb/port_trouble.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace pagerprog {

namespace {

// The name of the device's group when members of it may read and write it.
std::string group_that_may_use(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    group entry{};
    group* found = nullptr;
    std::array<char, 4096> buffer{};
    if (::getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return found->gr_name;
}

}  // namespace

OpenFailure refused_device(const std::string& path) {
    if (::access(path.c_str(), R_OK | W_OK) == 0)
        return {OpenFailure::Cause::Busy, {}};
    if (errno == ENOENT)
        return {OpenFailure::Cause::NoSuchDevice, {}};
    return {OpenFailure::Cause::PermissionDenied, group_that_may_use(path)};
}

}  // namespace pagerprog
