#include "files/shared_library.h"

#include <dlfcn.h>

namespace pagerprog {

// RTLD_LOCAL: the library's symbols serve only the calls found here, never
// a library loaded after it.
SharedLibrary::SharedLibrary(const std::string& file_name) : handle_(::dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

void* SharedLibrary::address_of(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

}  // namespace pagerprog
