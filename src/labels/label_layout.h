#pragma once
// One label laid out: the QR code on the left as large as the label's height
// allows, the text beside it in a monospaced font (every character the same
// width, so that what fits is known here, for every output alike). A holder
// that does not fit is shortened with an ellipsis; anything else that does
// not fit at the smallest readable size makes the label too small.
// Lengths in millimetres from the label's top left corner.

#include <optional>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "labels/label_content.h"
#include "labels/label_sheets.h"

namespace pagerprog::labels {

// A monospaced character's advance, in units of the font's size.
inline constexpr double kCharacterAdvance = 0.6;
// The fonts the labels are set in, best first; all are monospaced with that advance.
inline constexpr const char* kLabelFontFamily = "Liberation Mono";

struct TextLine {
    double x = 0;
    double baseline = 0;
    std::string text;
};

struct LabelDrawing {
    LabelSize size;
    QrModules qr;
    double qr_x = 0;  // the first module's top left corner (the quiet zone lies around it)
    double qr_y = 0;
    double module = 0;  // a module's side
    double font_size = 0;  // the font's em
    std::vector<TextLine> lines;
};

struct LabelLayout {
    std::optional<LabelDrawing> drawing;
    std::string refusal;  // why not: the label is too small, saying the smallest that fits
};

LabelLayout lay_out_label(const LabelText& text, LabelSize size);

struct LabelsLayout {
    std::vector<LabelDrawing> drawings;
    std::string refusal;  // when one does not fit: the smallest size that fits them all
};

// Every label of a run at one size, or none.
LabelsLayout lay_out_labels(const std::vector<LabelText>& texts, LabelSize size);

// The smallest label that holds `text` with its barcode readable.
LabelSize smallest_label(const LabelText& text);

// "63.5x38.1 mm"
std::string size_text(LabelSize size);

}  // namespace pagerprog::labels
