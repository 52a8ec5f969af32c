#pragma once
// Byte access to the parallel port's registers by I/O address. The signalling
// code sees nothing else of the hardware, so a simulated board or a test
// recorder can stand in for the real port.

#include <cstdint>

namespace pagerprog {

class IoPort {
public:
    virtual ~IoPort() = default;
    virtual std::uint8_t read_port(std::uint16_t address) = 0;
    virtual void write_port(std::uint16_t address, std::uint8_t value) = 0;

    // Bracket one exchange with the board on the port whose data register is
    // at `base`. A shared port must stay ours for a whole exchange: another
    // driver touching the data lines in between would make the board lose step.
    virtual void begin_exchange(std::uint16_t /*base*/) {}
    virtual void end_exchange(std::uint16_t /*base*/) {}
};

// Register layout and line assignment of the board's cable.
namespace lpt {
constexpr std::uint16_t kStatusOffset = 1;
constexpr std::uint8_t kClkBit = 0x01;   // data bit 0, pin 2
constexpr std::uint8_t kDoutBit = 0x02;  // data bit 1, pin 3; sent inverted
constexpr std::uint8_t kDinBit = 0x08;   // status bit 3, pin 15; 0 means active

// Data register value between exchanges and after a failure: CLK low, DOUT
// register bit low, pins 4 to 9 high.
constexpr std::uint8_t kRest = 0xFC;

// What a status register reads when nothing drives it: DIN inactive.
constexpr std::uint8_t kStatusIdle = 0xFF;
}  // namespace lpt

}  // namespace pagerprog
