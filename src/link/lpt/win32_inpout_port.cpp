#include "link/lpt/win32_inpout_port.h"

#include "link/lpt/lpt_lines.h"

#include <utility>

#include <windows.h>

namespace pagerprog {

namespace {

// Function pointers from GetProcAddress come untyped; the driver's two calls
// have the types the port declares.
template <typename Call>
Call driver_call(HMODULE module, const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

InpOutPort::InpOutPort(MessageSink& messages, std::string library)
    : messages_(messages), library_(std::move(library)) {}

InpOutPort::~InpOutPort() {
    if (module_ != nullptr)
        FreeLibrary(static_cast<HMODULE>(module_));
}

bool InpOutPort::driver_loaded() {
    if (tried_)
        return read_ != nullptr && write_ != nullptr;
    tried_ = true;
    const HMODULE module = LoadLibraryA(library_.c_str());
    if (module != nullptr) {
        module_ = module;
        read_ = driver_call<ReadCall>(module, "Inp32");
        write_ = driver_call<WriteCall>(module, "Out32");
    }
    if (read_ == nullptr || write_ == nullptr) {
        messages_.message("The parallel port needs the InpOut port driver: put " + library_ +
                              " beside the program (or on the path) and start the program again.",
                          MessageSink::Icon::Warning);
        return false;
    }
    return true;
}

std::uint8_t InpOutPort::read_port(std::uint16_t address) {
    if (!driver_loaded())
        return lpt::kStatusIdle;
    return static_cast<std::uint8_t>(read_(static_cast<short>(address)));
}

void InpOutPort::write_port(std::uint16_t address, std::uint8_t value) {
    if (driver_loaded())
        write_(static_cast<short>(address), static_cast<short>(value));
}

}  // namespace pagerprog
