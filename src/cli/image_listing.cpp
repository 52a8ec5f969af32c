#include "cli/image_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "frequency/bands.h"
#include "image/field_map.h"

namespace pagerprog::cli {

namespace {

// The frequency display of the window's first page.
struct DisplayItem {
    std::string_view name;
    std::string_view control;
    std::string_view caption;
};
constexpr std::array kFrequencyDisplay = {
    DisplayItem{"band", "cboDefault", "Range Of Frequency"},
    DisplayItem{"frequency", "txtFreq", "Frequency Of Pager"},
    DisplayItem{"channel_spacing", "lblCHANNEL", "Channel:"},
    DisplayItem{"pll_r", "lblPLLR", "PLL-R(BASE):"},
    DisplayItem{"pll_n", "lblPLLN", "PLL-N(RFHX):"},
    DisplayItem{"incd", "lblINCD", "INCD:"},
    DisplayItem{"mutl", "lblMUTL", "MUTL:"},
};
constexpr std::string_view kNotShown = "(not shown)";

std::string shown_text(const Control& control) {
    switch (control.kind) {
        case ControlKind::List:
            if (control.value >= 0 && static_cast<std::size_t>(control.value) < control.entries.size())
                return control.entries[static_cast<std::size_t>(control.value)];
            return "(none)";
        case ControlKind::CheckBox: return control.value ? "on" : "off";
        case ControlKind::TextBox:
        case ControlKind::Label: break;
    }
    return control.text;
}

ListedValue shown_item(const Form1Model& window, std::string_view name, std::string_view control,
                       std::string_view caption) {
    return {std::string(name), shown_text(window.control(control)), std::string(control), std::string(caption)};
}

std::string hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// Which bits of each byte some field of the map accounts for, found by asking
// the map about every single bit.
const std::array<std::uint8_t, kImageSize>& mapped_bits() {
    static const std::array<std::uint8_t, kImageSize> mask = [] {
        std::array<std::uint8_t, kImageSize> bits{};
        const PagerImage clear;
        for (int address = 0; address < kImageSize; ++address) {
            for (int bit = 0; bit < 8; ++bit) {
                PagerImage one;
                one[address] = static_cast<std::uint8_t>(1u << bit);
                for (const FieldSpec& field : field_map())
                    if (field_differs(clear, one, field)) bits[static_cast<std::size_t>(address)] |= one[address];
            }
        }
        return bits;
    }();
    return mask;
}

const ListedValue* find_listed(const std::vector<ListedValue>& list, const std::string& name) {
    for (const ListedValue& v : list)
        if (v.name == name) return &v;
    return nullptr;
}

std::string listed_text(const ListedValue* value) { return value ? value->value : std::string(kNotShown); }

}  // namespace

std::vector<ListedValue> list_image(const Form1Model& window, const PagerImage& as_stored) {
    std::vector<ListedValue> list;
    for (const DisplayItem& item : kFrequencyDisplay) {
        list.push_back(shown_item(window, item.name, item.control, item.caption));
        // The spacing list in front of the strip, where the band offers one.
        if (item.name == "channel_spacing") {
            const std::string_view front = window.front_spacing_list() == SpacingList::Combo1 ? "Combo1" : "cboChannel";
            if (window.control(front).visible) list.push_back(shown_item(window, "spacing", front, "Channel:"));
        }
    }
    for (const FieldSpec& field : field_map())
        list.push_back({std::string(field.name), field_text(as_stored, field), std::string(field.control),
                        std::string(field.caption)});
    return list;
}

std::vector<Difference> differences(const std::vector<ListedValue>& list_a, const PagerImage& a,
                                    const std::vector<ListedValue>& list_b, const PagerImage& b) {
    std::vector<std::string> names;
    for (const auto* list : {&list_a, &list_b})
        for (const ListedValue& v : *list)
            if (std::find(names.begin(), names.end(), v.name) == names.end()) names.push_back(v.name);

    std::vector<Difference> found;
    for (const std::string& name : names) {
        const ListedValue* in_a = find_listed(list_a, name);
        const ListedValue* in_b = find_listed(list_b, name);
        // Fields of the map are compared by their bytes: two different values
        // can read alike (a password byte above 9 runs into the next digit).
        const FieldSpec* field = find_field(name);
        const bool differ = field ? field_differs(a, b, *field) : listed_text(in_a) != listed_text(in_b);
        if (differ) found.push_back({name, listed_text(in_a), listed_text(in_b)});
    }
    for (int address = 0; address < kImageSize; ++address) {
        const auto unmapped = static_cast<std::uint8_t>(~mapped_bits()[static_cast<std::size_t>(address)]);
        if (((a[address] ^ b[address]) & unmapped) == 0) continue;
        char name[16];
        std::snprintf(name, sizeof name, "byte_0x%02X", address);
        found.push_back({name, hex_byte(a[address]), hex_byte(b[address])});
    }
    return found;
}

std::string hex_dump(const PagerImage& image) {
    std::string dump;
    for (int address = 0; address < kImageSize; ++address) {
        if (address % 16 == 0) {
            char head[16];
            std::snprintf(head, sizeof head, "%s0x%02X:", address ? "\n" : "", address);
            dump += head;
        }
        dump += ' ' + hex_byte(image[address]);
    }
    return dump;
}

}  // namespace pagerprog::cli
