#include "registry/platform_registry.h"
#include "registry/win32_registry_backend.h"

namespace pagerprog {

std::unique_ptr<RegistryBackend> make_platform_registry_backend() { return std::make_unique<Win32RegistryBackend>(); }

}  // namespace pagerprog
