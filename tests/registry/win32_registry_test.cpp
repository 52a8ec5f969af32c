// The Windows registry backend against the same cases as the in-memory one
// (registry_backend_test.cpp), on keys planted under HKEY_CURRENT_USER.

#include "registry/win32_planted_registry.h"

#include <gtest/gtest.h>

namespace pagerprog::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Win32, RegistryBackendCases,
                         ::testing::Values(RegistryKind{"win32", [] {
                             return std::unique_ptr<PlantedRegistry>(std::make_unique<Win32PlantedRegistry>());
                         }}),
                         [](const auto&) { return std::string("win32"); });

}  // namespace
}  // namespace pagerprog::test
