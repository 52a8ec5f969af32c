#pragma once
// Labels drawn with QPainter: sheets of them on any paged device (the PDF
// writer, or a printer behind the print preview) and one label as a PNG.

#include <QByteArray>

#include <vector>

#include "labels/label_layout.h"
#include "labels/label_sheets.h"

class QPagedPaintDevice;
class QPainter;

namespace pagerprog::labels {

struct LabelRun {
    Sheet sheet;
    int skipped = 0;  // places of the first sheet used before
    std::vector<LabelDrawing> labels;
};

// Gives `device` the sheet's page size, without margins.
void use_sheet_pages(QPagedPaintDevice& device, const Sheet& sheet);
// Draws the run's labels page after page on `device`, its pages already the sheet's.
void paint_labels(QPagedPaintDevice& device, const LabelRun& run);

QByteArray labels_pdf(const LabelRun& run);
QByteArray label_png(const LabelDrawing& label, int dots_per_inch = 300);

}  // namespace pagerprog::labels
