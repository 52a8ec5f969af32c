#pragma once
// A system library loaded when the feature that needs it is first used,
// rather than linked: a program start maps only what every run needs, and
// a machine without the library runs everything else and says what to
// install (the sound output, the PostgreSQL capcode ledger).

#include <string>

namespace pagerprog {

class SharedLibrary {
public:
    // Loads the library of this file name as the system's loader finds it.
    // It stays loaded for the rest of the run: the calls found in it may be
    // kept anywhere, and the library may keep state of its own.
    explicit SharedLibrary(const std::string& file_name);

    bool loaded() const { return handle_ != nullptr; }

    // Sets `call` to the library's function `name`; false when the library
    // was not loaded or lacks it.
    template <typename Call>
    bool find(const char* name, Call& call) const {
        call = reinterpret_cast<Call>(address_of(name));
        return call != nullptr;
    }

    // Sets each call to the library's function of the name before it
    // (find's pairs in a row); the name of the first one the library lacks,
    // or nullptr when it has them all.
    template <typename Call, typename... More>
    const char* lacking(const char* name, Call& call, More&... more) const {
        if (!find(name, call)) return name;
        if constexpr (sizeof...(More) == 0)
            return nullptr;
        else
            return lacking(more...);
    }

private:
    void* address_of(const char* name) const;

    void* handle_ = nullptr;
};

}  // namespace pagerprog
