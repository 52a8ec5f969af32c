#pragma once
// A label as an SVG file for a label printer's own software: the same
// squares and lines as on the PDF, in millimetres.

#include <string>

#include "labels/label_layout.h"

namespace pagerprog::labels {

std::string label_svg(const LabelDrawing& drawing);

}  // namespace pagerprog::labels
