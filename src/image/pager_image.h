#pragma once
// The pager's whole configuration: 76 bytes, addresses 0x00 to 0x4B.

#include <array>
#include <cstdint>

namespace pagerprog {

constexpr int kImageSize = 76;

class PagerImage {
public:
    using Bytes = std::array<std::uint8_t, kImageSize>;

    PagerImage() { bytes_.fill(0); }
    explicit PagerImage(const Bytes& bytes) : bytes_(bytes) {}

    std::uint8_t& operator[](int address) { return bytes_.at(static_cast<std::size_t>(address)); }
    std::uint8_t operator[](int address) const { return bytes_.at(static_cast<std::size_t>(address)); }

    const Bytes& bytes() const { return bytes_; }
    Bytes& bytes() { return bytes_; }

    // Bit field (address, low_bit, width) inside one byte, bit 0 least significant.
    std::uint8_t get_bits(int address, int low_bit, int width) const;
    // Note the argument order: the value comes third, the width last.
    void set_bits(int address, int low_bit, std::uint8_t value, int width);

    friend bool operator==(const PagerImage&, const PagerImage&) = default;

private:
    Bytes bytes_;
};

// Power-of-two helpers used to split and join multi-byte values. Callers pass
// non-negative values, so the divisions act as logical right shifts.
template <typename T>
void shift_up(T& var, unsigned n) { var = static_cast<T>(var * (static_cast<T>(1) << n)); }
template <typename T>
void shift_down(T& var, unsigned n) { var = static_cast<T>(var / (static_cast<T>(1) << n)); }
inline void shift_down_long(std::int32_t& var, unsigned n) { var = var / (std::int32_t{1} << n); }
inline std::int32_t div_pow2(std::int32_t value, unsigned n) { return value / (std::int32_t{1} << n); }

}  // namespace pagerprog
