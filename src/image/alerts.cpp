#include "image/alerts.h"

namespace pagerprog {

std::optional<int> alert_length_position(const PagerImage& image) {
    const int seconds = image[kAlertLengthByte];
    if (seconds == 0) return 1;
    for (std::size_t p = 0; p < kAlertLengthSeconds.size(); ++p)
        if (kAlertLengthSeconds[p] == seconds) return static_cast<int>(p);
    return std::nullopt;
}

void store_alert_length(PagerImage& image, int position) {
    image[kAlertLengthByte] = static_cast<std::uint8_t>(kAlertLengthSeconds.at(static_cast<std::size_t>(position)));
}

int switched_timer_position(const PagerImage& image, SwitchedTimer timer) {
    if (image.get_bits(kTimerSwitchByte, timer.switch_bit, 1) == 0) return 0;
    return image.get_bits(kTimerCodeByte, timer.code_low_bit, 2) + 1;
}

void store_switched_timer(PagerImage& image, SwitchedTimer timer, int position) {
    if (position <= 0) {
        image.set_bits(kTimerSwitchByte, timer.switch_bit, 0, 1);
        return;
    }
    image.set_bits(kTimerSwitchByte, timer.switch_bit, 1, 1);
    image.set_bits(kTimerCodeByte, timer.code_low_bit, static_cast<std::uint8_t>(position - 1), 2);
}

int baud_position(const PagerImage& image) { return image.get_bits(kBaudByte, 4, 2) - 1; }

void store_baud(PagerImage& image, int position) {
    image.set_bits(kBaudByte, 4, static_cast<std::uint8_t>(position + 1), 2);
}

}  // namespace pagerprog
