/*
 * Fits a label's QR code and text into a given size, and finds the smallest size that holds them.
 * smallest_label and lay_out_label use the same measures: the quiet-zoned QR square at
 * kSmallestModule a module, three margins across and two down, and the widest whole line at
 * kSmallestFont. lay_out_label refuses anything below that size, then grows the square and the
 * font into the room left.
 */
#include "labels/label_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pagerprog::labels {

namespace {

constexpr double kMargin = 2.0;
// Below these a print at 300 dpi is no longer read reliably, by eye or scanner.
constexpr double kSmallestModule = 0.4;
constexpr double kSmallestFont = 1.8;  // about 5 points
constexpr double kLargestFont = 4.0;
constexpr double kLinePitch = 1.25;  // from baseline to baseline, in font sizes
constexpr double kAscent = 0.9;      // from a line's top to its baseline, likewise
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// Counts UTF-8 characters by skipping continuation bytes (those of the form 10xxxxxx), so a
// multi-byte letter counts once.
std::size_t characters(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The first `count` characters of `utf8`, whole.
std::string first_characters(const std::string& utf8, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // seen counts character starts, and the start of character number `count` (from 0) ends
        // the prefix. With "ab", a two-byte letter and "c", a count of 3 cuts just before "c".
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == count) return utf8.substr(0, i);
    }
    return utf8;
}

std::string shortened(const std::string& utf8, std::size_t room) {
    if (characters(utf8) <= room) return utf8;
    if (room == 0) return {};
    return first_characters(utf8, room - 1) + kEllipsis;
}

// The lines that must stand whole: all but the holder.
std::vector<std::string> whole_lines(const LabelText& text) {
    std::vector<std::string> lines;
    if (!text.serial.empty()) lines.push_back(text.serial);
    lines.insert(lines.end(), text.capcodes.begin(), text.capcodes.end());
    for (const std::string* line : {&text.frequency, &text.baud})
        if (!line->empty()) lines.push_back(*line);
    return lines;
}

std::size_t widest(const std::vector<std::string>& lines) {
    std::size_t most = 1;
    for (const std::string& line : lines) most = std::max(most, characters(line));
    return most;
}

std::size_t line_count(const LabelText& text) { return whole_lines(text).size() + (text.holder.empty() ? 0 : 1); }

double qr_span(int side) { return (side + 2 * kQuietModules) * kSmallestModule; }

// The small epsilon keeps a length already on a tenth from rising through float noise: 12.96 gives
// 13.0, and 13.0 stays 13.0.
double round_up_tenth(double mm) { return std::ceil(mm * 10 - 1e-6) / 10; }

std::string too_small_text(LabelSize size, LabelSize smallest) {
    return "a " + size_text(size) + " label is too small for its barcode and text: the smallest that fits is " +
           size_text(smallest);
}

bool holds(LabelSize size, LabelSize smallest) {
    return size.width + 1e-6 >= smallest.width && size.height + 1e-6 >= smallest.height;
}

}  // namespace

std::string size_text(LabelSize size) {
    char text[64];
    std::snprintf(text, sizeof text, "%gx%g mm", size.width, size.height);
    return text;
}

LabelSize smallest_label(const LabelText& text) {
    const QrResult qr = encode_qr(text.barcode);
    const double qr_side = qr.modules ? qr_span(qr.modules->side()) : 0;
    // Example: a widest line of 12 characters needs 12 × 0.6 × 1.8 = 12.96 mm, and five lines need
    // 5 × 1.8 × 1.25 = 11.25 mm of height.
    const double text_width = static_cast<double>(widest(whole_lines(text))) * kCharacterAdvance * kSmallestFont;
    const double text_height = static_cast<double>(line_count(text)) * kSmallestFont * kLinePitch;
    return {round_up_tenth(qr_side + 3 * kMargin + text_width),
            round_up_tenth(std::max(qr_side, text_height) + 2 * kMargin)};
}

LabelLayout lay_out_label(const LabelText& text, LabelSize size) {
    QrResult qr = encode_qr(text.barcode);
    if (!qr.modules) return {std::nullopt, "the barcode cannot be made: " + qr.error};
    const LabelSize smallest = smallest_label(text);
    if (!holds(size, smallest)) return {std::nullopt, too_small_text(size, smallest)};

    const std::vector<std::string> whole = whole_lines(text);
    const double least_text_width = static_cast<double>(widest(whole)) * kCharacterAdvance * kSmallestFont;
    // The QR square with its quiet zone takes the label's height less two margins, unless that
    // would squeeze the whole lines below kSmallestFont.
    const double span = std::min(size.height - 2 * kMargin, size.width - 3 * kMargin - least_text_width);
    const int quiet_side = qr.modules->side() + 2 * kQuietModules;
    LabelDrawing drawing{size, std::move(*qr.modules), 0, 0, 0, 0, {}};
    drawing.module = span / quiet_side;
    // The quiet zone lies inside span, so the first module starts kQuietModules modules in from
    // the margin. Vertically the square is centred on the label.
    drawing.qr_x = kMargin + kQuietModules * drawing.module;
    drawing.qr_y = (size.height - span) / 2 + kQuietModules * drawing.module;

    const double text_x = 2 * kMargin + span;
    const double text_width = size.width - text_x - kMargin;
    const double text_height = size.height - 2 * kMargin;
    const auto lines = static_cast<double>(line_count(text));
    // The font is capped at kLargestFont and shrunk to fit both the stacked lines' height and the
    // widest whole line's width. The holder is left out of that width and is shortened instead.
    drawing.font_size = std::min({kLargestFont, text_height / (lines * kLinePitch),
                                  text_width / (static_cast<double>(widest(whole)) * kCharacterAdvance)});
    const double pitch = drawing.font_size * kLinePitch;
    double top = kMargin + (text_height - lines * pitch) / 2;
    const auto add = [&](const std::string& line) {
        drawing.lines.push_back({text_x, top + kAscent * drawing.font_size, line});
        top += pitch;
    };
    if (!text.holder.empty()) {
        // The 1e-9 keeps an exact fit from losing a character to rounding: 30 mm at a 2.5 mm font
        // holds 30 / 1.5 = 20 characters.
        const auto room = static_cast<std::size_t>(text_width / (kCharacterAdvance * drawing.font_size) + 1e-9);
        add(shortened(text.holder, room));
    }
    for (const std::string& line : whole) add(line);
    return {std::move(drawing), {}};
}

LabelsLayout lay_out_labels(const std::vector<LabelText>& texts, LabelSize size) {
    LabelsLayout all;
    // The run's smallest size is the largest width and the largest height over all labels, so a
    // refusal names one size that fits every label.
    LabelSize smallest{0, 0};
    for (const LabelText& text : texts) {
        const LabelSize least = smallest_label(text);
        smallest = {std::max(smallest.width, least.width), std::max(smallest.height, least.height)};
    }
    if (!holds(size, smallest)) return {{}, too_small_text(size, smallest)};
    for (const LabelText& text : texts) {
        LabelLayout one = lay_out_label(text, size);
        if (!one.drawing) return {{}, one.refusal};
        all.drawings.push_back(std::move(*one.drawing));
    }
    return all;
}

}  // namespace pagerprog::labels
