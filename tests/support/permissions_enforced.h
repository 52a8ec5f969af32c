#pragma once
// File permissions that hold for root too, so that tests of unwritable
// folders and files mean the same in CI (which runs as root) as for a user.

#include <initializer_list>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pagerprog {

// While alive, the calling thread is held to file permissions even when it
// runs as root, as an ordinary user is.
class PermissionsEnforced {
public:
    // `also`: further capabilities to give up, such as CAP_CHOWN to save as
    // a user who cannot hand a file to someone else.
    explicit PermissionsEnforced(std::initializer_list<int> also = {}) {
        ::syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        for (const int cap : also)
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        ::syscall(SYS_capset, &header_, lowered);
    }
    ~PermissionsEnforced() { ::syscall(SYS_capset, &header_, saved_); }
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

}  // namespace pagerprog
