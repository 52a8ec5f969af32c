#pragma once
// Settings whose list position is not the stored value: alert length, the
// out-of-range and sequential-lock-gap timers, and the baud rate.

#include <array>
#include <optional>
#include <string_view>

#include "image/pager_image.h"

namespace pagerprog {

// Alert length, byte 0x4A: seconds 2, 8, 16, 32, 120 at list positions 0-4.
constexpr int kAlertLengthByte = 0x4A;
inline constexpr std::array<int, 5> kAlertLengthSeconds = {2, 8, 16, 32, 120};
// The position the alert length list shows for the stored byte; a stored 0
// shows as 8 seconds; any value not in the table leaves the list as it is.
std::optional<int> alert_length_position(const PagerImage& image);
void store_alert_length(PagerImage& image, int position);

// A timer switched on by one bit of 0x20 whose time code (0..3) sits in two
// bits of 0x24. List position 0 is "Disable"; position p stores code p - 1.
struct SwitchedTimer {
    int switch_bit;     // in byte 0x20
    int code_low_bit;   // in byte 0x24, two bits wide
};
inline constexpr SwitchedTimer kOutOfRange{0, 4};
inline constexpr SwitchedTimer kSequentialLockGap{1, 0};
constexpr int kTimerSwitchByte = 0x20;
constexpr int kTimerCodeByte = 0x24;

int switched_timer_position(const PagerImage& image, SwitchedTimer timer);
// "Disable" clears only the switch; the time code keeps its last value.
void store_switched_timer(PagerImage& image, SwitchedTimer timer, int position);

// Baud rate code in 0x1F bits 5-4: 1 = 2400, 2 = 512, 3 = 1200 bit/s, shown
// at list positions 0-2. A stored 0 shows no entry (-1).
constexpr int kBaudByte = 0x1F;
int baud_position(const PagerImage& image);
void store_baud(PagerImage& image, int position);

}  // namespace pagerprog
