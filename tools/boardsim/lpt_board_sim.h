#pragma once
// A programming board on a simulated parallel port, answering at the level of
// single lines: it watches CLK and DOUT on the data register and drives DIN on
// the status register, with a pager memory behind it. Every write to any
// port address is logged, so tests can check each value the host sends.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "image/pager_image.h"
#include "link/host.h"
#include "link/lpt/io_port.h"

namespace pagerprog {

enum class LptFault {
    None,
    Absent,                    // no board on the cable: DIN never active
    NeverReadyAfterHandshake,  // follows CLK but never says it is ready
    NeverReadyAfterAddress,    // takes command, address and length, then falls silent
    NeverAcknowledgesWrite,    // takes the data and checksum but never says written
    WrongReadChecksum,         // sends a checksum one above the sum of the data
    ChangedByteOnRead,         // sends one byte altered, with a checksum to match
};

class LptBoardSim final : public IoPort {
public:
    enum class Command { None, Write, Read, Success, Reset };

    struct PortWrite {
        std::uint16_t address;
        std::uint8_t value;
        std::uint32_t time_ms;
        bool in_exchange;
    };

    // What the board took from the host in the current or last exchange.
    struct Received {
        Command command = Command::None;
        int address_words = -1;
        int length_words = -1;
        std::vector<std::uint8_t> data;
        int checksum = -1;
    };

    // The byte that `ChangedByteOnRead` alters (bit 0 flipped).
    static constexpr int kChangedByteAddress = 0x25;

    LptBoardSim(Clock& clock, std::uint16_t board_base);

    void set_fault(LptFault fault) { fault_ = fault; }
    // How long the board takes to answer after CLK rises, and to write the
    // pager before it acknowledges; how long it holds an acknowledgement.
    void set_answer_ms(std::uint32_t ms) { answer_ms_ = ms; }
    void set_write_ms(std::uint32_t ms) { write_ms_ = ms; }
    void set_hold_ms(std::uint32_t ms) { hold_ms_ = ms; }
    // Data register contents before the host first writes a port.
    void set_initial_data(std::uint8_t value) { initial_data_ = value; }

    PagerImage::Bytes& memory() { return memory_; }
    const PagerImage::Bytes& memory() const { return memory_; }

    std::uint8_t read_port(std::uint16_t address) override;
    void write_port(std::uint16_t address, std::uint8_t value) override;
    void begin_exchange(std::uint16_t base) override;
    void end_exchange(std::uint16_t base) override;

    const std::vector<PortWrite>& writes() const { return writes_; }
    // The values written to `address`, from the `from`-th logged write on.
    std::vector<std::uint8_t> values_written(std::uint16_t address, std::size_t from = 0) const;
    std::uint8_t data_register(std::uint16_t address) const;
    const Received& received() const { return received_; }
    int successes() const { return successes_; }
    int resets() const { return resets_; }
    int images_written() const { return images_written_; }
    int status_reads() const { return status_reads_; }
    int open_exchanges() const { return open_exchanges_; }

private:
    enum class Phase {
        Idle,            // DIN follows CLK; a CLK rise starts the ready countdown
        Ready,           // handshake done, DIN active, waiting for the command
        Command,         // taking the three command bits
        Signal,          // taking the fourth bit of a success or reset pattern
        Header,          // taking address and length bytes
        AwaitDataReady,  // waiting for CLK high to say "ready for data"
        WriteData,       // taking data bytes and checksum
        AwaitWriteAck,   // waiting for CLK high to write the pager and acknowledge
        AckHold,         // acknowledging, for hold_ms or until CLK falls
        AwaitReadReady,  // waiting for CLK high to say "data follow"
        ReadData,        // putting one bit on DIN at each CLK fall
        Stuck,           // silent until the host gives up and drops CLK
    };
    enum class Din { FollowClk, Inactive, Active, Bit };

    bool board_present() const { return fault_ != LptFault::Absent; }
    bool clk_high() const;
    bool din_active() const;
    void expire(std::uint32_t now);
    void fire(std::uint32_t now);
    void on_rise(std::uint32_t now);
    void on_fall(int bit);
    void answer_unless(LptFault silencing_fault, std::uint32_t due_ms);
    void await_clk_high(Phase phase);
    std::optional<std::uint8_t> shift_in(int bit);
    void take_command_bit(int bit);
    void take_header_bit(int bit);
    void take_data_bit(int bit);
    void finish_write();
    void start_read();
    void go_idle();
    void go_stuck();
    bool fault_is(LptFault fault) const { return fault_ == fault; }

    Clock& clock_;
    std::uint16_t board_base_;
    LptFault fault_ = LptFault::None;
    std::uint32_t answer_ms_ = 5;
    std::uint32_t write_ms_ = 20;
    std::uint32_t hold_ms_ = 5;
    std::uint8_t initial_data_ = 0x00;
    PagerImage::Bytes memory_{};

    std::map<std::uint16_t, std::uint8_t> registers_;
    std::vector<PortWrite> writes_;
    int open_exchanges_ = 0;

    Phase phase_ = Phase::Idle;
    Din din_ = Din::FollowClk;
    bool out_bit_ = false;
    std::optional<std::uint32_t> due_ms_;
    std::vector<int> bits_;
    int shift_ = 0;
    int shift_count_ = 0;
    std::vector<std::uint8_t> outgoing_;
    std::size_t outgoing_bit_ = 0;
    Received received_;
    int successes_ = 0;
    int resets_ = 0;
    int images_written_ = 0;
    int status_reads_ = 0;
};

}  // namespace pagerprog
