/*
 * Draws laid-out labels with QPainter, either all labels of a run onto sheet or roll pages as a
 * PDF in memory, or one label as a greyscale PNG. paint_label is the shared core. It scales the
 * painter so one unit is a hundredth of a millimetre, then moves it to the label's corner, so the
 * layout's millimetres work on any device. use_sheet_pages sets the page size before paint_labels
 * opens its painter.
 */
#include "labels/qt_label_printing.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace pagerprog::labels {

namespace {

// The painter's unit while drawing a label: a hundredth of a millimetre, so
// that a font's size in whole units is still exact enough.
constexpr double kUnitsPerMm = 100;
constexpr double kMmPerInch = 25.4;
constexpr int kPdfDotsPerInch = 1200;

void paint_qr(QPainter& painter, const LabelDrawing& d) {
    // Each row's run of dark modules as one rectangle: no seam between
    // neighbouring modules when the page is rasterized.
    for (int row = 0; row < d.qr.side(); ++row) {
        for (int column = 0; column < d.qr.side();) {
            if (!d.qr.dark(row, column)) {
                ++column;
                continue;
            }
            int end = column;
            while (end < d.qr.side() && d.qr.dark(row, end)) ++end;
            painter.fillRect(QRectF((d.qr_x + column * d.module) * kUnitsPerMm, (d.qr_y + row * d.module) * kUnitsPerMm,
                                    (end - column) * d.module * kUnitsPerMm, d.module * kUnitsPerMm),
                             Qt::black);
            column = end;
        }
    }
}

QFont label_font(const LabelDrawing& d) {
    QFont font(QString::fromLatin1(kLabelFontFamily));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // In the scaled painter a pixel size is an em in hundredths of a millimetre, so a 2.5 mm font
    // becomes 250. The size is at least 1, so a tiny font still gets a valid size.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(d.font_size * kUnitsPerMm))));
    return font;
}

// Draws `d` with its top left corner at (x, y) mm, the painter's unit being
// the device's own.
void paint_label(QPainter& painter, const LabelDrawing& d, double x, double y, double device_units_per_mm) {
    // save and restore keep one label's scale and offset from adding to the next label's.
    painter.save();
    painter.scale(device_units_per_mm / kUnitsPerMm, device_units_per_mm / kUnitsPerMm);
    painter.translate(x * kUnitsPerMm, y * kUnitsPerMm);
    paint_qr(painter, d);
    painter.setFont(label_font(d));
    painter.setPen(Qt::black);
    for (const TextLine& line : d.lines)
        painter.drawText(QPointF(line.x * kUnitsPerMm, line.baseline * kUnitsPerMm), QString::fromStdString(line.text));
    painter.restore();
}

}  // namespace

void use_sheet_pages(QPagedPaintDevice& device, const Sheet& sheet) {
    const QPageSize size(QSizeF(sheet.page_width, sheet.page_height), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    // Zero margins make each label's position, measured from the page's edge, the painter's own
    // coordinates.
    device.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void paint_labels(QPagedPaintDevice& device, const LabelRun& run) {
    QPainter painter(&device);
    // At 1200 dots an inch this is about 47.24 device units a millimetre.
    const double units_per_mm = device.logicalDpiX() / kMmPerInch;
    int page = 0;
    for (std::size_t i = 0; i < run.labels.size(); ++i) {
        const LabelPlace place = place_of(run.sheet, static_cast<int>(i), run.skipped);
        // Pages only move forward. A roll starts a new page for each label, and a sheet only when
        // a label's slot moves past the sheet's last place.
        for (; page < place.page; ++page) device.newPage();
        paint_label(painter, run.labels[i], place.x, place.y, units_per_mm);
    }
}

QByteArray labels_pdf(const LabelRun& run) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfDotsPerInch);
        writer.setCreator(QStringLiteral("pagerprog"));
        writer.setTitle(QStringLiteral("Pager labels"));
        use_sheet_pages(writer, run.sheet);
        paint_labels(writer, run);
    }
    return bytes;
}

QByteArray label_png(const LabelDrawing& label, int dots_per_inch) {
    const double dots_per_mm = dots_per_inch / kMmPerInch;
    // A 62x29 mm label at 300 dots an inch is 11.81 dots a millimetre, so the image is 732 × 343
    // pixels.
    QImage image(static_cast<int>(std::lround(label.size.width * dots_per_mm)),
                 static_cast<int>(std::lround(label.size.height * dots_per_mm)), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    const int dots_per_metre = static_cast<int>(std::lround(dots_per_mm * 1000));
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    {
        // Scoped so that the painter ends before the image is saved as PNG.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint_label(painter, label, 0, 0, dots_per_mm);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace pagerprog::labels
