#include "image/pager_image.h"

namespace pagerprog {

namespace {
// Mask of `width` low bits, formed the way the pager tools always formed it:
// ((255 * 2^width) AND 255) XOR 255.
std::uint8_t low_mask(int width) {
    return static_cast<std::uint8_t>(((255u << width) & 255u) ^ 255u);
}
}  // namespace

std::uint8_t PagerImage::get_bits(int address, int low_bit, int width) const {
    const std::uint8_t c = static_cast<std::uint8_t>((*this)[address] >> low_bit);
    return static_cast<std::uint8_t>(c & low_mask(width));
}

void PagerImage::set_bits(int address, int low_bit, std::uint8_t value, int width) {
    const std::uint8_t field = static_cast<std::uint8_t>(low_mask(width) << low_bit);
    const std::uint8_t keep = static_cast<std::uint8_t>(field ^ 255u);
    const std::uint8_t v = static_cast<std::uint8_t>(value << low_bit);
    std::uint8_t& byte = (*this)[address];
    byte = static_cast<std::uint8_t>((byte & keep) | v);
}

}  // namespace pagerprog
