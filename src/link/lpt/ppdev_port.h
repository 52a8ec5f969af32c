#pragma once
// The parallel port on Linux, through the ppdev driver. The board is known by
// the ISA base address of its port (0x378, 0x278, 0x3BC); the kernel records
// each port's base address, which leads to the /dev/parportN to open. A base
// address with no such port reads as a port without a board: DIN inactive.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "link/host.h"
#include "link/lpt/io_port.h"

namespace pagerprog {

// Where the kernel's port records and the device nodes are, and how a device
// is opened: tests put temporary folders and a stand-in opener here.
struct PpdevSystem {
    std::filesystem::path proc_dir = "/proc/sys/dev/parport";
    std::filesystem::path dev_dir = "/dev";
    // Opens a device for reading and writing: a descriptor, or -1 with errno set.
    std::function<int(const char* path)> open_device;
};

// The N of the parportN whose recorded base address is `base`; none for base 0,
// which no ISA port has (adapters without I/O ports record 0).
std::optional<int> parport_number_for_base(const std::filesystem::path& proc_dir, std::uint16_t base);

class PpdevPort final : public IoPort {
public:
    explicit PpdevPort(MessageSink& messages, PpdevSystem system = {});
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    std::uint8_t read_port(std::uint16_t address) override;
    void write_port(std::uint16_t address, std::uint8_t value) override;
    // Opens and claims the port for the exchange; a port that cannot be used
    // is reported once here and then acts as a port without a board.
    void begin_exchange(std::uint16_t base) override;
    void end_exchange(std::uint16_t base) override;

private:
    class SingleAccess;

    int open_claimed(std::uint16_t base);
    void report_open_failure(const std::filesystem::path& device, std::uint16_t base, int error);
    std::uint16_t base_of(std::uint16_t address) const;
    std::uint8_t read_register(std::uint16_t address);
    void write_register(std::uint16_t address, std::uint8_t value);

    MessageSink& messages_;
    PpdevSystem system_;
    bool in_exchange_ = false;
    std::uint16_t base_ = 0;
    int fd_ = -1;
};

}  // namespace pagerprog
