#include "registry/platform_registry.h"

#ifdef _WIN32
#include "registry/win32_registry_backend.h"
#else
#include "registry/memory_registry_backend.h"
#endif

namespace pagerprog {

std::unique_ptr<RegistryBackend> make_platform_registry_backend() {
#ifdef _WIN32
    return std::make_unique<Win32RegistryBackend>();
#else
    return std::make_unique<MemoryRegistryBackend>();
#endif
}

}  // namespace pagerprog
