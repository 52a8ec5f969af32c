/*
 * Loads the library with LoadLibraryA and looks up its functions by name with GetProcAddress,
 * keeping the handle for the whole run.
 */
#include "files/shared_library.h"

#include <windows.h>

namespace pagerprog {

SharedLibrary::SharedLibrary(const std::string& file_name)
    : handle_(reinterpret_cast<void*>(::LoadLibraryA(file_name.c_str()))) {}

void* SharedLibrary::address_of(const char* name) const {
    // A library that never loaded answers null for every name, so find and lacking report that
    // function as missing.
    return handle_ ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

}  // namespace pagerprog
