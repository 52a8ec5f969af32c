#pragma once
// Where labels go on paper: the common sheets of self-adhesive labels, a
// label printer's roll (one label a page) and the place of the n-th label.
// All lengths in millimetres.

#include <optional>
#include <string>
#include <vector>

namespace pagerprog::labels {

struct LabelSize {
    double width = 0;
    double height = 0;
};

struct Sheet {
    std::string name;  // "a4-3x7", as --sheet takes it
    double page_width = 0;
    double page_height = 0;
    int columns = 1;
    int rows = 1;
    LabelSize label;
    double left = 0;  // from the page's edge to the first label
    double top = 0;
    double column_pitch = 0;  // from one label's left edge to the next one's
    double row_pitch = 0;

    int places() const { return columns * rows; }
    bool is_roll() const { return places() == 1; }
};

// The sheets --sheet names, the default first.
const std::vector<Sheet>& known_sheets();
std::optional<Sheet> sheet_named(const std::string& name);
// "a4-3x7, a4-3x8, ..." for a refusal.
std::string sheet_names_text();

// A roll of labels of `size` for a label printer: each label a page of its own.
Sheet roll_of(LabelSize size);

// "62x29" or "62.5x29" (--size, millimetres); nothing for anything else.
std::optional<LabelSize> parse_size(const std::string& text);

struct LabelPlace {
    int page = 0;  // from 0
    double x = 0;  // the label's top left corner on its page
    double y = 0;
};

// The place of label `index` (from 0) when the first `skipped` places of the
// first sheet were used before (--start N skips N - 1).
LabelPlace place_of(const Sheet& sheet, int index, int skipped);
// How many pages `count` labels take.
int pages_for(const Sheet& sheet, int count, int skipped);

}  // namespace pagerprog::labels
