/*
 * Defines the known label sheets and the roll, parses a --size value, and maps a label's number to
 * a page and a position. Each sheet stores its grid's offset and pitches, computed once by
 * centred_sheet or roll_of. place_of only counts slots across pages from these values, and
 * pages_for reuses place_of for the last label.
 */
#include "labels/label_sheets.h"

#include <cmath>
#include <cstdlib>

namespace pagerprog::labels {

namespace {

constexpr double kA4Width = 210.0, kA4Height = 297.0;
constexpr double kLetterWidth = 215.9, kLetterHeight = 279.4;

// A sheet whose labels stand in a grid centred across the page, `gap` apart
// side by side and touching from row to row, as the die-cut sheets are.
Sheet centred_sheet(std::string name, double page_width, double page_height, int columns, int rows,
                    LabelSize label, double gap) {
    Sheet sheet{std::move(name), page_width, page_height, columns, rows, label};
    sheet.column_pitch = label.width + gap;
    sheet.row_pitch = label.height;
    // For a4-3x7: (210 − 3 × 63.5 − 2 × 2.5) / 2 = 7.25 mm from the left, and (297 − 7 × 38.1) / 2
    // = 15.15 mm from the top.
    sheet.left = (page_width - columns * label.width - (columns - 1) * gap) / 2;
    sheet.top = (page_height - rows * label.height) / 2;
    return sheet;
}

}  // namespace

const std::vector<Sheet>& known_sheets() {
    static const std::vector<Sheet> sheets = {
        // A4: 63.5 x 38.1 (21 a sheet), 63.5 x 33.9 (24) and 99.1 x 38.1 (14).
        centred_sheet("a4-3x7", kA4Width, kA4Height, 3, 7, {63.5, 38.1}, 2.5),
        centred_sheet("a4-3x8", kA4Width, kA4Height, 3, 8, {63.5, 33.9}, 2.5),
        centred_sheet("a4-2x7", kA4Width, kA4Height, 2, 7, {99.1, 38.1}, 2.5),
        // US Letter: 2-5/8 x 1-1/2 in, 2-5/8 x 1-1/3 in and 4 x 1-1/2 in.
        centred_sheet("letter-3x7", kLetterWidth, kLetterHeight, 3, 7, {66.7, 38.1}, 3.2),
        centred_sheet("letter-3x8", kLetterWidth, kLetterHeight, 3, 8, {66.7, 33.9}, 3.2),
        centred_sheet("letter-2x7", kLetterWidth, kLetterHeight, 2, 7, {101.6, 38.1}, 4.8),
        // A label printer's continuous roll, 62 mm wide, cut at 29 mm.
        [] {
            Sheet roll = roll_of({62, 29});
            // roll_of names every roll "roll"; this one takes the name that --sheet matches.
            roll.name = "roll-62x29";
            return roll;
        }(),
    };
    return sheets;
}

std::optional<Sheet> sheet_named(const std::string& name) {
    for (const Sheet& sheet : known_sheets())
        if (sheet.name == name) return sheet;
    return std::nullopt;
}

std::string sheet_names_text() {
    std::string text;
    for (const Sheet& sheet : known_sheets()) text += (text.empty() ? "" : ", ") + sheet.name;
    return text;
}

Sheet roll_of(LabelSize size) {
    Sheet roll{"roll", size.width, size.height, 1, 1, size};
    roll.column_pitch = size.width;
    roll.row_pitch = size.height;
    return roll;
}

std::optional<LabelSize> parse_size(const std::string& text) {
    // Splits at the first x or X, so in "62x29x3" the height part "29x3" fails the character test.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto number = [](const std::string& part) -> std::optional<double> {
        // Only digits and dots are allowed, so signs, spaces and exponents are refused before
        // strtod runs. A second dot stops strtod early, leaving end short of the text's end.
        if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
        char* end = nullptr;
        const double value = std::strtod(part.c_str(), &end);
        if (*end != '\0' || !(value > 0) || value > 1000) return std::nullopt;
        return value;
    };
    const auto width = number(text.substr(0, x));
    const auto height = number(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return LabelSize{*width, *height};
}

LabelPlace place_of(const Sheet& sheet, int index, int skipped) {
    // Example on a4-3x7 (21 places) with 4 skipped and index 20: slot 24 is page 1, place 3, row
    // 1, column 0, at 7.25 mm and 53.25 mm.
    const int slot = index + skipped;
    const int on_page = slot % sheet.places();
    const int row = on_page / sheet.columns;
    const int column = on_page % sheet.columns;
    return {slot / sheet.places(), sheet.left + column * sheet.column_pitch, sheet.top + row * sheet.row_pitch};
}

int pages_for(const Sheet& sheet, int count, int skipped) {
    if (count <= 0) return 0;
    // A count of 0 or less takes no page. Otherwise the result is the last label's page plus one,
    // so 21 labels after 4 skipped take 2 pages.
    return place_of(sheet, count - 1, skipped).page + 1;
}

}  // namespace pagerprog::labels
