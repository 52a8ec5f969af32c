#include "registry/memory_registry_backend.h"
#include "registry/platform_registry.h"

namespace pagerprog {

// No registry here: the serial ports are listed by other means.
std::unique_ptr<RegistryBackend> make_platform_registry_backend() { return std::make_unique<MemoryRegistryBackend>(); }

}  // namespace pagerprog
