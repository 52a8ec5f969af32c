#pragma once
// The registry of the platform the program runs on: advapi32 on Windows, an
// empty in-memory registry elsewhere (where the serial ports are listed by
// other means).

#include "registry/registry_backend.h"

#include <memory>

namespace pagerprog {

std::unique_ptr<RegistryBackend> make_platform_registry_backend();

}  // namespace pagerprog
