#include "image/field_map.h"

#include <array>
#include <cstdio>
#include <vector>

#include "image/alerts.h"
#include "image/capcode.h"
#include "image/code_byte.h"
#include "image/logo.h"
#include "image/password.h"

namespace pagerprog {

namespace {
using Choices = std::span<const std::string_view>;
constexpr std::array<std::string_view, 2> kNormalExtend = {"Normal", "Extend"};
constexpr std::array<std::string_view, 4> kGap = {"Disable", "120 sec", "10 min", "60 min"};
constexpr std::array<std::string_view, 2> kSilent = {"Silent Only", "Silent Then Beep"};
constexpr std::array<std::string_view, 2> kLockMode = {"Front", "End"};
constexpr std::array<std::string_view, 2> kDisplayMode = {"Counter", "Direct"};
constexpr std::array<std::string_view, 2> kPolarity = {"Normal", "Invert"};
constexpr std::array<std::string_view, 2> kCharset = {"Standard", "OEC(china)"};
constexpr std::array<std::string_view, 2> kBandwidth = {"WB", "NB"};
constexpr std::array<std::string_view, 2> kSpeed = {"Speed 2", "Speed 4"};
constexpr std::array<std::string_view, 5> kAlertLength = {"2 sec", "8 sec", "16 sec", "32 sec", "120 sec"};
constexpr std::array<std::string_view, 5> kOutOfRangeChoices = {"Disable", "60 sec", "120 sec", "5 min", "10 min"};
constexpr std::array<std::string_view, 5> kLockGap = {"Disable", "30 sec", "60 sec", "120 sec", "240 sec"};
constexpr std::array<std::string_view, 3> kBaud = {"2400 bps", " 512 bps", "1200 bps"};

using K = FieldKind;
constexpr int kOutOfRangeIndex = 0;
constexpr int kLockGapIndex = 1;

const std::array kFields = {
    FieldSpec{"password", K::Password, 0x04, 0, 4, "txtPass", "Password Code Of Pager( 4 Dec Digit )", {}},
    FieldSpec{"capcode1", K::Capcode, 0x08, 0, 3, "txtAddr(0)", "1st Decimal Address", {}, 0},
    FieldSpec{"capcode1_enable", K::Flag, 0x08, 7, 1, "chkCtl(10)", "1st Capcode Enable", {}},
    FieldSpec{"capcode2", K::Capcode, 0x0C, 0, 3, "txtAddr(1)", "2nd Decimal Address", {}, 1},
    FieldSpec{"capcode2_enable", K::Flag, 0x0C, 7, 1, "chkCtl(11)", "2nd Capcode Enable", {}},
    FieldSpec{"capcode3", K::Capcode, 0x10, 0, 3, "txtAddr(2)", "3rd Decimal Address", {}, 2},
    FieldSpec{"capcode3_enable", K::Flag, 0x10, 7, 1, "chkCtl(12)", "3rd Capcode Enable", {}},
    FieldSpec{"capcode4", K::Capcode, 0x14, 0, 3, "txtAddr(3)", "4th Decimal Address", {}, 3},
    FieldSpec{"capcode4_enable", K::Flag, 0x14, 7, 1, "chkCtl(13)", "4th Capcode Enable", {}},
    FieldSpec{"lock_code", K::LockCode, 0x18, 0, 2, "txtLock1", "Code Of Lock(0~4 Dec Digit)", {}},
    FieldSpec{"password_modification_enable", K::FlagByte, 0x1C, 0, 1, "chkPass", "Password Modification Enable ", {}},
    FieldSpec{"battery_saving_without_time", K::FlagByte, 0x1D, 0, 1, "chkSave", "Battery Saving Without Time", {}},
    FieldSpec{"pager_signal_polarity", K::Choice, 0x1E, 7, 1, "cboCtl(6)", "Pager Signal Polarity", kPolarity},
    FieldSpec{"baud_rate", K::Baud, 0x1F, 4, 2, "cboBaud", "Baud Rate", kBaud},
    FieldSpec{"manual_programming_enable", K::Flag, 0x20, 7, 1, "chkCtl(0)", "Manual Programming Enable", {}},
    FieldSpec{"frequency_modification_enable", K::Flag, 0x20, 6, 1, "chkCtl(1)", "Frequency Modification Enable", {}},
    FieldSpec{"password_required_enable", K::Flag, 0x20, 5, 1, "chkCtl(2)", "Password Required Enable", {}},
    FieldSpec{"air_lock_of_pager", K::Flag, 0x20, 3, 1, "chkCtl(5)", "Air Lock Of Pager", {}},
    FieldSpec{"air_write_of_pager", K::Flag, 0x20, 2, 1, "chkCtl(4)", "Air Write Of Pager", {}},
    FieldSpec{"sequential_lock_gap", K::SwitchedTimer, 0x20, 1, 1, "cboSLC", "Sequential Lock Gap", kLockGap, kLockGapIndex},
    FieldSpec{"out_of_range", K::SwitchedTimer, 0x20, 0, 1, "cboORC", "Out Of Range", kOutOfRangeChoices, kOutOfRangeIndex},
    FieldSpec{"character_set", K::Choice, 0x21, 6, 1, "cboCtl(7)", "Character Set Of Pager ", kCharset},
    FieldSpec{"display_message_mode", K::Choice, 0x21, 5, 1, "cboCtl(5)", "Display Message Mode", kDisplayMode},
    FieldSpec{"lock_enable", K::Flag, 0x21, 4, 1, "chkCtl(3)", "Lock Enable ", {}},
    FieldSpec{"phrase_called_sets", K::Choice, 0x21, 3, 1, "cboCtl(0)", "Phrase called sets", kNormalExtend},
    FieldSpec{"silent_type", K::Choice, 0x21, 1, 1, "cboCtl(3)", "Silent Type", kSilent},
    FieldSpec{"lock_mode", K::Choice, 0x21, 0, 1, "cboCtl(4)", "Lock Mode", kLockMode},
    FieldSpec{"reminder_tone_time", K::Choice, 0x24, 6, 2, "cboCtl(2)", "Reminder Tone Time", kGap},
    FieldSpec{"battery_low_alert_gap", K::Choice, 0x24, 2, 2, "cboCtl(1)", "Battery Low Alert Gap", kGap},
    FieldSpec{"phrase_called_code", K::CodeByte, 0x26, 0, 1, "txtControl(0)", "Code Of Phrase Called", {}},
    FieldSpec{"bandwidth_modification_enable", K::Flag, 0x26, 1, 1, "chkCtl(6)", "Bandwidth Modification Enable", {}},
    FieldSpec{"music_called_code", K::CodeByte, 0x27, 0, 1, "txtControl(1)", "Code Of Music Called", {}},
    FieldSpec{"logo", K::Logo, 0x2A, 0, 6, "txtLogo", "LOGO(0~12 Characters,Valid Character Is 0~9,SP,U,-,[,])", {}},
    FieldSpec{"synthesizer", K::Synthesizer, 0x30, 0, 14, "txtFreq", "Frequency Of Pager", {}},
    FieldSpec{"bandwidth", K::Choice, 0x46, 0, 1, "cboCtl(8)", "Bandwidth", kBandwidth},
    FieldSpec{"ram_tone", K::Flag, 0x47, 4, 1, "chkCtl(7)", "RAM_Tone", {}},
    FieldSpec{"ram_alert", K::Flag, 0x47, 3, 1, "chkCtl(8)", "RAM_Alert", {}},
    FieldSpec{"pll", K::Flag, 0x47, 2, 1, "chkCtl(9)", "PLL", {}},
    FieldSpec{"speed", K::Flag, 0x47, 1, 1, "chkCtl(14)", "Speed", {}},
    FieldSpec{"speed_choice", K::Choice, 0x47, 0, 1, "cboCtl(9)", "", kSpeed},
    FieldSpec{"alert_length", K::AlertLength, 0x4A, 0, 1, "cboAlertLength", "Alert Length", kAlertLength},
};


std::string choice_text(const FieldSpec& field, int position) {
    if (position >= 0 && static_cast<std::size_t>(position) < field.choices.size())
        return std::string(field.choices[static_cast<std::size_t>(position)]);
    return "(none)";
}

std::string hex_bytes(const PagerImage& image, int first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", image[first + i]);
        if (i) text += ' ';
        text += pair;
    }
    return text;
}

// The byte ranges a field occupies, for comparisons.
// One byte of a field: its address and the bits of it the field holds.
struct BitsAt {
    int address;
    std::uint8_t mask;
};

std::vector<BitsAt> whole_bytes(int first, int count) {
    std::vector<BitsAt> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back({first + i, 0xFF});
    return bytes;
}

// Every bit a field holds. A capcode's first byte also carries its enable
// flag, a field of its own; a switched timer is its switch bit and its time
// code, kept while the timer is off.
std::vector<BitsAt> occupied(const FieldSpec& f) {
    switch (f.kind) {
        case K::Flag:
        case K::Choice:
        case K::Baud:
            return {{f.address, static_cast<std::uint8_t>(((1u << f.width) - 1u) << f.low_bit)}};
        case K::Capcode: return {{f.address, 0x7F}, {f.address + 1, 0xFF}, {f.address + 2, 0xFF}};
        case K::Password: return whole_bytes(f.address, 4);
        case K::LockCode: return whole_bytes(f.address, 2);
        case K::Logo: return whole_bytes(f.address, 6);
        case K::Synthesizer: return whole_bytes(f.address, 14);
        case K::SwitchedTimer: {
            const SwitchedTimer t = switched_timer(f);
            return {{kTimerSwitchByte, static_cast<std::uint8_t>(1u << t.switch_bit)},
                    {kTimerCodeByte, static_cast<std::uint8_t>(3u << t.code_low_bit)}};
        }
        case K::FlagByte:
        case K::CodeByte:
        case K::AlertLength: return whole_bytes(f.address, 1);
    }
    return whole_bytes(f.address, 1);
}
}  // namespace

std::span<const FieldSpec> field_map() { return kFields; }

SwitchedTimer switched_timer(const FieldSpec& field) {
    return field.index == kOutOfRangeIndex ? pagerprog::kOutOfRange : pagerprog::kSequentialLockGap;
}

const FieldSpec* find_field(std::string_view name) {
    for (const FieldSpec& f : kFields)
        if (f.name == name) return &f;
    return nullptr;
}

std::string binding_tag(const FieldSpec& field) {
    if (field.kind != K::Flag && field.kind != K::Choice) return {};
    char tag[32];
    std::snprintf(tag, sizeof tag, "&H%X,%d,%d,%s", field.address, field.low_bit, field.width,
                  field.kind == K::Flag ? "chk" : "cbo");
    return tag;
}

std::string field_text(const PagerImage& image, const FieldSpec& f) {
    switch (f.kind) {
        case K::Flag: return image.get_bits(f.address, f.low_bit, f.width) ? "on" : "off";
        case K::Choice: return choice_text(f, image.get_bits(f.address, f.low_bit, f.width));
        case K::Capcode: return capcode_text(image, f.index);
        case K::Password: return password_text(image);
        case K::LockCode: return lock_code_text(image);
        case K::FlagByte:
            return flag_byte_ticked(image, f.address) ? (image[f.address] == kFlagByteOn ? "on" : "on (stored " + std::to_string(image[f.address]) + ")")
                                                     : "off";
        case K::CodeByte: return code_byte_text(image, f.address);
        case K::Logo: return logo_text(image);
        case K::AlertLength: {
            const auto position = alert_length_position(image);
            if (position && image[f.address] != 0) return choice_text(f, *position);
            return std::to_string(image[f.address]) + " sec (stored)";
        }
        case K::SwitchedTimer: return choice_text(f, switched_timer_position(image, switched_timer(f)));
        case K::Baud: return choice_text(f, baud_position(image));
        case K::Synthesizer: return hex_bytes(image, f.address, f.width);
    }
    return {};
}

bool field_differs(const PagerImage& a, const PagerImage& b, const FieldSpec& field) {
    for (const BitsAt& bits : occupied(field))
        if ((a[bits.address] & bits.mask) != (b[bits.address] & bits.mask)) return true;
    return false;
}

void copy_field(PagerImage& to, const PagerImage& from, const FieldSpec& field) {
    for (const BitsAt& bits : occupied(field))
        to[bits.address] = static_cast<std::uint8_t>((to[bits.address] & ~bits.mask) | (from[bits.address] & bits.mask));
}

}  // namespace pagerprog
