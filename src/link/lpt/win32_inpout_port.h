#pragma once
// The parallel port on Windows. Windows lets no program touch an I/O port
// itself: a port driver does it on the program's behalf. The bench PCs use
// InpOut for that; its DLL (inpoutx64.dll for a 64-bit program, beside the
// program or on the path) is loaded at the first port access. Without it
// every port reads as a port without a board (DIN inactive), and the
// technician is told once what is missing. Windows only.

#include "link/host.h"
#include "link/lpt/io_port.h"

#include <string>

namespace pagerprog {

class InpOutPort final : public IoPort {
public:
    explicit InpOutPort(MessageSink& messages, std::string library = "inpoutx64.dll");
    ~InpOutPort() override;
    InpOutPort(const InpOutPort&) = delete;
    InpOutPort& operator=(const InpOutPort&) = delete;

    std::uint8_t read_port(std::uint16_t address) override;
    void write_port(std::uint16_t address, std::uint8_t value) override;

private:
    using ReadCall = short(__stdcall*)(short address);
    using WriteCall = void(__stdcall*)(short address, short value);

    bool driver_loaded();

    MessageSink& messages_;
    std::string library_;
    bool tried_ = false;
    void* module_ = nullptr;
    ReadCall read_ = nullptr;
    WriteCall write_ = nullptr;
};

}  // namespace pagerprog
