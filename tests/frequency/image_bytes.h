#pragma once
// Small helpers for reading and planting runs of image bytes in the tests.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "image/pager_image.h"

namespace pagerprog::test {

inline void put_bytes(PagerImage& image, int address, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) image[address++] = b;
}

inline std::vector<std::uint8_t> bytes_at(const PagerImage& image, int address, int count) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) out.push_back(image[address + i]);
    return out;
}

inline void put_bytes(PagerImage& image, int address, std::initializer_list<std::uint8_t> bytes) {
    put_bytes(image, address, std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

// An image whose every byte is `value`, so that a stray write shows.
inline PagerImage filled_image(std::uint8_t value) {
    PagerImage image;
    image.bytes().fill(value);
    return image;
}

}  // namespace pagerprog::test
