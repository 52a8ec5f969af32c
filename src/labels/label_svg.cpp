/*
 * Writes a laid-out label as SVG text: a white background, the QR code as one black path, and each
 * text line as a text element. The root's size is given in mm and its viewBox in the same numbers,
 * so one user unit is one millimetre and the layout's lengths go in unchanged.
 */
#include "labels/label_svg.h"

#include <cstdio>

namespace pagerprog::labels {

namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    // %.4f always prints a decimal point, so trimming stops there: 12.5000 gives "12.5" and 3.0000
    // gives "3".
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string escaped(const std::string& text) {
    // Only the lines' text passes through here; the attribute values are formatted numbers and
    // fixed strings.
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The dark modules as one path, each row's runs of dark modules one rectangle.
std::string qr_path(const LabelDrawing& d) {
    std::string path;
    for (int row = 0; row < d.qr.side(); ++row) {
        for (int column = 0; column < d.qr.side();) {
            if (!d.qr.dark(row, column)) {
                ++column;
                continue;
            }
            int end = column;
            while (end < d.qr.side() && d.qr.dark(row, end)) ++end;
            // A run over columns 3 to 5 of row 2, with module 0.5 and the code's corner at (4, 3),
            // gives "M5.5 4h1.5v0.5h-1.5z".
            path += "M" + number(d.qr_x + column * d.module) + " " + number(d.qr_y + row * d.module) + "h" +
                    number((end - column) * d.module) + "v" + number(d.module) + "h-" +
                    number((end - column) * d.module) + "z";
            column = end;
        }
    }
    return path;
}

}  // namespace

std::string label_svg(const LabelDrawing& d) {
    const std::string width = number(d.size.width), height = number(d.size.height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "mm\" height=\"" + height +
                      "mm\" viewBox=\"0 0 " + width + " " + height + "\">\n"
                      "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"#ffffff\"/>\n"
                      "<path fill=\"#000000\" shape-rendering=\"crispEdges\" d=\"" + qr_path(d) + "\"/>\n";
    for (const TextLine& line : d.lines)
        svg += "<text x=\"" + number(line.x) + "\" y=\"" + number(line.baseline) + "\" font-family=\"" +
               kLabelFontFamily + ", DejaVu Sans Mono, monospace\" font-size=\"" + number(d.font_size) +
               "\" fill=\"#000000\">" + escaped(line.text) + "</text>\n";
    return svg + "</svg>\n";
}

}  // namespace pagerprog::labels
