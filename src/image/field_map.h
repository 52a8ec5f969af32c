#pragma once
// Where every setting lives in the image, declared once. The window's bound
// controls, a decoded listing of an image and the report of what differs
// between two images all read this table.

#include <span>
#include <string>
#include <string_view>

#include "image/alerts.h"
#include "image/pager_image.h"

namespace pagerprog {

enum class FieldKind {
    Flag,           // one bit, a check box (value 1 = ticked)
    Choice,         // a bit field shown as a list; position = stored value
    Capcode,        // 23 bits over three bytes (index = capcode number 0..3)
    Password,       // four decimal digits, one per byte
    LockCode,       // four 4-bit places, 10 = empty
    FlagByte,       // a whole byte: 14 when ticked, 0 when clear
    CodeByte,       // a whole byte entered in hexadecimal
    Logo,           // twelve 4-bit character codes
    AlertLength,    // seconds, through the alert length table
    SwitchedTimer,  // switch bit in 0x20 + time code in 0x24
    Baud,           // baud code in 0x1F bits 5-4
    Synthesizer,    // frequency digits and divider words, owned by the frequency code
};

struct FieldSpec {
    std::string_view name;     // short name for listings and the command line
    FieldKind kind;
    int address;               // first byte
    int low_bit;               // bit fields only
    int width;                 // bit fields: bits; multi-byte fields: bytes
    std::string_view control;  // the main window control that edits it
    std::string_view caption;  // its caption or label
    std::span<const std::string_view> choices;  // list entries, position 0 first
    int index = 0;             // capcode number, or which switched timer
};

std::span<const FieldSpec> field_map();
const FieldSpec* find_field(std::string_view name);

// Which of the two switched timers a SwitchedTimer field is.
SwitchedTimer switched_timer(const FieldSpec& field);

// The tag that binds a check box or list to its bit field: "&H20,7,1,chk".
// Empty for fields that are not plain bit fields.
std::string binding_tag(const FieldSpec& field);

// The field's value in the window's own words; values no control can show
// are given as stored rather than refused.
std::string field_text(const PagerImage& image, const FieldSpec& field);

// Whether two images differ anywhere in the bytes this field occupies.
bool field_differs(const PagerImage& a, const PagerImage& b, const FieldSpec& field);

// Puts `from`'s value of the field into `to`, every other bit of `to` kept.
void copy_field(PagerImage& to, const PagerImage& from, const FieldSpec& field);

}  // namespace pagerprog
