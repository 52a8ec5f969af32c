#pragma once
// A layer in front of the file code's system calls, as flashrom puts one in
// front of its programmer backends: it notes every call by name and fails
// the chosen one (the nth call of fsync, say) with the chosen errno, so the
// tests see what a full disk or a refused chmod does to the files.
// A seed picks the call and its turn, for the fuzz targets.

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "files/system_calls.h"

namespace pagerprog::test {

class FaultLayer {
public:
    // Fails the `nth` call (counted from 1) of `call` with `error`; with an
    // empty `call`, fails nothing and only notes.
    FaultLayer(std::string call, int error, int nth = 1)
        : call_(std::move(call)), error_(error), nth_(nth), replaced_(table()) {
        current() = this;
    }
    // A call and a turn chosen by `seed`, failing with an errno the system
    // gives such a call.
    explicit FaultLayer(std::uint32_t seed) : FaultLayer(chosen_call(seed), chosen_error(seed), 1 + (seed >> 8) % 4) {}
    ~FaultLayer() { current() = nullptr; }
    FaultLayer(const FaultLayer&) = delete;
    FaultLayer& operator=(const FaultLayer&) = delete;

    bool fired() const { return fired_; }
    const std::vector<std::string>& calls() const { return calls_; }
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls_) n += c == call;
        return n;
    }

private:
    static FaultLayer*& current() {
        static FaultLayer* layer = nullptr;
        return layer;
    }

    // Whether this call of `name` is the one to fail; errno set when it is.
    static bool fails(const char* name) {
        FaultLayer* layer = current();
        if (layer == nullptr) return false;
        layer->calls_.emplace_back(name);
        if (layer->call_ != name || ++layer->seen_ != layer->nth_) return false;
        layer->fired_ = true;
        errno = layer->error_;
        return true;
    }

    static std::string chosen_call(std::uint32_t seed) {
        static const char* const kCalls[] = {"open", "fstat", "write", "fsync", "fchmod", "fchown", "ftruncate",
                                             "rename", "rename_no_replace", "try_lock", "pread", "mkdir", "read"};
        return kCalls[seed % (sizeof kCalls / sizeof kCalls[0])];
    }
    static int chosen_error(std::uint32_t seed) {
        static const int kErrors[] = {EIO, ENOSPC, EACCES, EROFS, EPERM,
#ifdef EDQUOT  // a quota is POSIX's; Windows's C run-time has no such error
                                      EDQUOT
#endif
        };
        return kErrors[(seed >> 4) % (sizeof kErrors / sizeof kErrors[0])];
    }

#define PAGERPROG_FAULT(name, result, params, args) \
    [] params -> result { return fails(#name) ? result(-1) : native_system_calls().name args; }

    static const SystemCalls& table() {
        static const SystemCalls calls{
            PAGERPROG_FAULT(open, int, (const char* p, unsigned f, unsigned m), (p, f, m)),
            [](int fd) { fails("close"); return native_system_calls().close(fd); },
            PAGERPROG_FAULT(fstat, int, (int fd, FileStatus* s), (fd, s)),
            PAGERPROG_FAULT(lstat, int, (const char* p, FileStatus* s), (p, s)),
            PAGERPROG_FAULT(stat, int, (const char* p, FileStatus* s), (p, s)),
            PAGERPROG_FAULT(read, long, (int fd, void* b, unsigned long n), (fd, b, n)),
            PAGERPROG_FAULT(pread, long, (int fd, void* b, unsigned long n, std::int64_t o), (fd, b, n, o)),
            PAGERPROG_FAULT(write, long, (int fd, const void* b, unsigned long n), (fd, b, n)),
            PAGERPROG_FAULT(fsync, int, (int fd), (fd)),
            PAGERPROG_FAULT(fchmod, int, (int fd, unsigned m), (fd, m)),
            PAGERPROG_FAULT(fchown, int, (int fd, unsigned o, unsigned g), (fd, o, g)),
            PAGERPROG_FAULT(ftruncate, int, (int fd, std::int64_t n), (fd, n)),
            PAGERPROG_FAULT(rename, int, (const char* a, const char* b), (a, b)),
            PAGERPROG_FAULT(rename_no_replace, int, (const char* a, const char* b), (a, b)),
            PAGERPROG_FAULT(mkdir, int, (const char* p, unsigned m), (p, m)),
            PAGERPROG_FAULT(unlink, int, (const char* p), (p)),
            PAGERPROG_FAULT(try_lock, int, (int fd), (fd)),
            PAGERPROG_FAULT(unlock, int, (int fd), (fd)),
            PAGERPROG_FAULT(readlink, long, (const char* p, char* b, unsigned long n), (p, b, n)),
            PAGERPROG_FAULT(wait_blocking, int, (int fd), (fd)),
            [](int pid) { return native_system_calls().process_alive(pid); },
            PAGERPROG_FAULT(may_write, int, (const char* p), (p)),
        };
        return calls;
    }
#undef PAGERPROG_FAULT

    std::string call_;
    int error_;
    int nth_;
    int seen_ = 0;
    bool fired_ = false;
    std::vector<std::string> calls_;
    SystemCallsReplaced replaced_;
};

}  // namespace pagerprog::test
