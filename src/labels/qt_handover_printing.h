#pragma once
// The hand-over sheet drawn with QPainter: A4 pages, black on white so that
// it reads the same from a black-and-white printer, the table's heading on
// every page, "Page i of n" at the foot. A holder's name stands whole,
// wrapped in its column.

#include <QByteArray>

#include "labels/handover_sheet.h"

class QPagedPaintDevice;

namespace pagerprog::labels {

// Gives `device` A4 pages with the sheet's margins.
void use_handover_pages(QPagedPaintDevice& device);
void paint_handover(QPagedPaintDevice& device, const HandoverSheet& sheet);

QByteArray handover_pdf(const HandoverSheet& sheet);

}  // namespace pagerprog::labels
