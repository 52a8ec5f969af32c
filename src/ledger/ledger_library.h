#pragma once
// The library a ledger reaches its database through, loaded when the first
// ledger of its kind in the run is opened rather than linked: a start maps
// neither SQLite nor libpq, and a machine without one runs everything else
// and says which package to install.

#include <map>
#include <mutex>
#include <string>

#include "files/shared_library.h"

namespace pagerprog {

struct LedgerLibrary {
    std::string file_name;  // as the system's loader finds it
    const char* needed_by;  // who needs it, for the message: "a ledger in SQLite needs its library"
    const char* package;    // the Debian package that holds it
};

// Why a ledger at `where` cannot be had: the library, or the call `lacking`
// in it (nullptr: the library itself), is missing; throws LedgerError.
[[noreturn]] void throw_missing_library(const LedgerLibrary& library, const char* lacking, const std::string& where);

// What the technician does to get `library`: on Debian, install its package;
// where the library comes with the program, put it back beside it.
std::string how_to_get(const LedgerLibrary& library);

// The calls of `library`, found in it once a run for each file name,
// whichever thread opens the first ledger. `Calls` lists them in
// `const char* find_in(const SharedLibrary&)`, which answers the name of
// the first the library lacks (SharedLibrary::lacking). Throws LedgerError
// naming the package to install when the library or a call is missing.
template <typename Calls>
const Calls& ledger_library_calls(const LedgerLibrary& library, const std::string& where) {
    struct Loaded {
        Calls calls;
        bool library_found = false;
        const char* lacking = nullptr;
    };
    static std::mutex guard;
    static std::map<std::string, Loaded> loaded_by_file_name;
    const std::lock_guard<std::mutex> lock(guard);
    auto found = loaded_by_file_name.find(library.file_name);
    if (found == loaded_by_file_name.end()) {
        const SharedLibrary shared(library.file_name);
        Loaded loaded;
        loaded.library_found = shared.loaded();
        loaded.lacking = loaded.calls.find_in(shared);
        found = loaded_by_file_name.emplace(library.file_name, loaded).first;
    }
    const Loaded& loaded = found->second;
    if (!loaded.library_found) throw_missing_library(library, nullptr, where);
    if (loaded.lacking) throw_missing_library(library, loaded.lacking, where);
    return loaded.calls;
}

}  // namespace pagerprog
