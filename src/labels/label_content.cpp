#include "labels/label_content.h"

#include <cstdio>

namespace pagerprog::labels {

namespace {

std::string seven_digits(std::int32_t capcode) {
    char text[16];
    std::snprintf(text, sizeof text, "%07d", static_cast<int>(capcode));
    return text;
}

bool knows_all_four(const Dealing& dealing) {
    for (const PagerAddress& address : dealing.addresses)
        if (address.enabled || address.capcode != 0) return true;
    return false;
}

}  // namespace

std::vector<std::string> enabled_capcodes(const Dealing& dealing) {
    std::vector<std::string> capcodes;
    if (knows_all_four(dealing)) {
        for (const PagerAddress& address : dealing.addresses)
            if (address.enabled) capcodes.push_back(seven_digits(address.capcode));
    } else {
        for (const auto& capcode : dealing.capcodes)
            if (capcode) capcodes.push_back(seven_digits(*capcode));
    }
    return capcodes;
}

std::string frequency_text(const Dealing& dealing) {
    if (!dealing.channel) return {};
    // Whole hertz shown to the last digit that is not zero, at least to kHz.
    std::string digits = std::to_string(dealing.channel->frequency_hz % 1000000);
    digits.insert(0, 6 - digits.size(), '0');
    while (digits.size() > 3 && digits.back() == '0') digits.pop_back();
    return std::to_string(dealing.channel->frequency_hz / 1000000) + "." + digits + " MHz";
}

std::string baud_text(const Dealing& dealing) {
    if (!dealing.channel) return {};
    return std::to_string(dealing.channel->baud) + " baud";
}

std::string barcode_text(const Dealing& dealing) {
    std::string text = "CAPCODES";
    for (const std::string& capcode : enabled_capcodes(dealing)) text += " " + capcode;
    if (!dealing.serial.empty()) text += " SERIAL " + dealing.serial;
    return text;
}

LabelText label_text(const Dealing& dealing) {
    return {dealing.holder,
            dealing.serial.empty() ? std::string() : "SN " + dealing.serial,
            enabled_capcodes(dealing),
            frequency_text(dealing),
            baud_text(dealing),
            barcode_text(dealing)};
}

}  // namespace pagerprog::labels
