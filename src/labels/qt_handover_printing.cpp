/*
 * Paints the hand-over sheet onto any paged Qt device and produces it as a PDF in memory.
 * HandoverPainter measures every row through CellText on the device it draws on, then lets
 * page_starts split the rows by the room left on the first page and on later pages. The first page
 * opens with the title, totals and unsettled lines, and later pages repeat only the title. Every
 * page repeats the column headings and ends with its page number. The column shares add up to
 * 1.00, so the columns span the whole width. The device gets its page layout from
 * use_handover_pages before painting starts.
 */
#include "labels/qt_handover_printing.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <array>

namespace pagerprog::labels {

namespace {

constexpr double kMarginMm = 15;
constexpr int kPdfDotsPerInch = 600;
constexpr double kBodyPoints = 9;
constexpr double kTitlePoints = 14;
// The columns' shares of the page's width, in the order of kHandoverColumns.
constexpr std::array<double, kHandoverColumns.size()> kColumnShares = {0.13, 0.21, 0.19, 0.14, 0.07, 0.11, 0.15};

QFont sheet_font(double points, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A cell's text broken into lines at word boundaries, inside a word only
// where the word alone is wider than the column: nothing is cut.
class CellText {
public:
    CellText(const std::string& text, const QFont& font, QPaintDevice& device, double width)
        : layout_(QString::fromStdString(text), font, &device) {
        // Breaking anywhere is only a fallback for a word wider than its column, so a long name
        // wraps instead of being clipped.
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_.setTextOption(option);
        layout_.beginLayout();
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            // Lines are stacked from the layout's top, and height_ ends as their total height,
            // which row_height uses.
            line.setPosition(QPointF(0, height_));
            height_ += line.height();
        }
        layout_.endLayout();
    }
    double height() const { return height_; }
    void draw(QPainter& painter, QPointF at) const { layout_.draw(&painter, at); }

private:
    QTextLayout layout_;
    double height_ = 0;
};

// Draws a sheet's pages: everything measured on the device it draws on.
class HandoverPainter {
public:
    HandoverPainter(QPagedPaintDevice& device, const HandoverSheet& sheet)
        : device_(device), sheet_(sheet), painter_(&device), body_(sheet_font(kBodyPoints)),
          heading_(sheet_font(kBodyPoints, true)), title_(sheet_font(kTitlePoints, true)) {
        // width() and height() are the device's paintable size in its own units, so every length
        // here, fonts included, is measured where it is drawn.
        width_ = device.width();
        height_ = device.height();
        // A quarter of a body line is kept between each cell's border and its text, on every side.
        padding_ = QFontMetricsF(body_, &device).height() * 0.25;
        double x = 0;
        for (const double share : kColumnShares) {
            column_x_.push_back(x);
            x += share * width_;
        }
    }

    void paint() {
        const std::vector<double> heights = row_heights();
        // Two body lines stay free at each page's foot for the page number.
        const double foot = QFontMetricsF(body_, &device_).height() * 2;
        const double table_top_first = top_block_height() + header_height();
        // Rows on the first page start below the top block, and rows on later pages below the
        // repeated title; in both cases below the heading row too.
        const std::vector<std::size_t> starts =
            page_starts(heights, height_ - foot - table_top_first, height_ - foot - title_height() - header_height());
        for (std::size_t page = 0; page < starts.size(); ++page) {
            if (page > 0) device_.newPage();
            // Page 0 draws the top block, later pages only the title, then the heading row. Each
            // page's rows run up to the next page's start, and the last page's rows run to the
            // end.
            double y = page == 0 ? paint_top_block() : paint_title(0);
            y = paint_row(y, header_cells(), heading_);
            const std::size_t end = page + 1 < starts.size() ? starts[page + 1] : sheet_.rows.size();
            for (std::size_t i = starts[page]; i < end; ++i) y = paint_row(y, sheet_.rows[i], body_);
            paint_page_number(page, starts.size());
        }
    }

private:
    HandoverRow header_cells() const {
        HandoverRow cells;
        for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = kHandoverColumns[c];
        return cells;
    }

    // The column's width less its padding on both sides: the width the cell's text wraps to.
    double column_width(std::size_t c) const { return kColumnShares[c] * width_ - 2 * padding_; }

    double cell_height(const QFont& font, std::size_t c, const std::string& text) const {
        return CellText(text, font, device_, column_width(c)).height();
    }

    double row_height(const HandoverRow& row, const QFont& font) const {
        // An empty cell still takes one line of the font, so no row collapses.
        double tallest = QFontMetricsF(font, &device_).height();
        for (std::size_t c = 0; c < row.size(); ++c) tallest = std::max(tallest, cell_height(font, c, row[c]));
        return tallest + 2 * padding_;
    }

    std::vector<double> row_heights() const {
        std::vector<double> heights;
        for (const HandoverRow& row : sheet_.rows) heights.push_back(row_height(row, body_));
        return heights;
    }

    double header_height() const { return row_height(header_cells(), heading_); }
    double title_height() const { return QFontMetricsF(title_, &device_).height() * 1.5; }
    double line_height() const { return QFontMetricsF(body_, &device_).height(); }

    double top_block_height() const {
        // Must stay in step with paint_top_block: one totals line, one line per unsettled pager
        // and half a line of gap. With two unsettled pagers this is the title plus 3.5 lines.
        return title_height() + line_height() * (1.5 + static_cast<double>(sheet_.unsettled.size()));
    }

    double paint_title(double y) {
        painter_.setFont(title_);
        painter_.drawText(QRectF(0, y, width_, title_height()), Qt::AlignLeft | Qt::AlignTop,
                          QString::fromStdString(sheet_.title));
        return y + title_height();
    }

    // The title, the totals and the unsettled pagers: the first page only.
    double paint_top_block() {
        double y = paint_title(0);
        painter_.setFont(body_);
        const auto line = [&](const std::string& text) {
            painter_.drawText(QRectF(0, y, width_, line_height()), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
            y += line_height();
        };
        line(sheet_.totals);
        for (const std::string& unsettled : sheet_.unsettled) line(unsettled);
        return y + line_height() * 0.5;
    }

    double paint_row(double y, const HandoverRow& row, const QFont& font) {
        const double height = row_height(row, font);
        painter_.setFont(font);
        // A pen of width 0 is Qt's cosmetic pen, one device pixel wide whatever the resolution.
        painter_.setPen(QPen(Qt::black, 0));
        for (std::size_t c = 0; c < row.size(); ++c) {
            const QRectF cell(column_x_[c], y, kColumnShares[c] * width_, height);
            painter_.drawRect(cell);
            // The text is laid out again with the same font and width, so it matches the height
            // measured for the row.
            CellText(row[c], font, device_, column_width(c)).draw(painter_, cell.topLeft() + QPointF(padding_, padding_));
        }
        return y + height;
    }

    void paint_page_number(std::size_t page, std::size_t pages) {
        painter_.setFont(body_);
        painter_.drawText(QRectF(0, height_ - line_height(), width_, line_height()), Qt::AlignRight | Qt::AlignBottom,
                          QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    }

    QPagedPaintDevice& device_;
    const HandoverSheet& sheet_;
    QPainter painter_;
    QFont body_, heading_, title_;
    double width_ = 0, height_ = 0, padding_ = 0;
    std::vector<double> column_x_;
};

}  // namespace

void use_handover_pages(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
}

void paint_handover(QPagedPaintDevice& device, const HandoverSheet& sheet) { HandoverPainter(device, sheet).paint(); }

QByteArray handover_pdf(const HandoverSheet& sheet) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and the writer before bytes is returned, so the PDF is
        // complete in the buffer.
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfDotsPerInch);
        writer.setCreator(QStringLiteral("pagerprog"));
        writer.setTitle(QString::fromStdString(sheet.title));
        use_handover_pages(writer);
        paint_handover(writer, sheet);
    }
    return bytes;
}

}  // namespace pagerprog::labels
