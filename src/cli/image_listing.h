#pragma once
// An image field by field, in the window's own words, and what two images
// differ in. The frequency part is what the window shows after opening the
// file (band, frequency box, spacing, divider labels); every other setting is
// named and worded by the field map, from the bytes as stored, so odd values
// are shown as they are rather than as the window's refresh would rewrite them.

#include <string>
#include <vector>

#include "cli/headless_window.h"
#include "image/pager_image.h"

namespace pagerprog::cli {

struct ListedValue {
    std::string name;     // field-map name, or the window's frequency display item
    std::string value;    // in the window's words
    std::string control;  // the window's control that shows it
    std::string caption;  // its caption or label
};

// `window` has just opened the image whose bytes are `as_stored`.
std::vector<ListedValue> list_image(const Form1Model& window, const PagerImage& as_stored);

struct Difference {
    std::string name;
    std::string a;
    std::string b;
};

// Every listed value that differs, then the bytes no field accounts for
// ("byte_0x03": both bytes in hexadecimal), so that two images are reported
// equal exactly when all 76 bytes are.
std::vector<Difference> differences(const std::vector<ListedValue>& list_a, const PagerImage& a,
                                    const std::vector<ListedValue>& list_b, const PagerImage& b);

// Sixteen bytes a line: "0x10: 12 D6 87 00 ...".
std::string hex_dump(const PagerImage& image);

}  // namespace pagerprog::cli
