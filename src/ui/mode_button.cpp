#include "ui/mode_button.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace pagerprog {

namespace {

// The largest font, up to the button's own, in which the caption fits whole
// into `room`: a letter cut off by the frame would read as another word.
QFont fitting_font(QFont font, const QString& caption, int room) {
    while (QFontMetrics(font).horizontalAdvance(caption) > room && font.pointSizeF() > 1.5)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

void draw_frame(QPainter& painter, const QRect& all, int frame) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(all.left(), all.top(), all.width(), frame);
    painter.drawRect(all.left(), all.bottom() - frame + 1, all.width(), frame);
    painter.drawRect(all.left(), all.top(), frame, all.height());
    painter.drawRect(all.right() - frame + 1, all.top(), frame, all.height());
}

}  // namespace

void ModeButton::paintEvent(QPaintEvent*) {
    const int frame = std::max(1, height() / 10);  // grows as the window rescales
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    // The indicator clear of the frame, the caption in the room left over.
    const int side = std::min(height() - 2 * frame, style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this));
    const int gap = std::max(2, side / 4);
    QStyleOptionButton indicator = option;
    indicator.rect = QRect(frame + 1, (height() - side) / 2, side, side);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);

    const QRect room(indicator.rect.right() + 1 + gap, frame, width() - indicator.rect.right() - 1 - gap - frame - 1,
                     height() - 2 * frame);
    painter.setFont(fitting_font(font(), text(), room.width()));
    painter.setPen(palette().color(QPalette::WindowText));
    QRect caption;
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), &caption);

    // The focus shows as a dotted line under the caption, white as the text,
    // where the desktop's own focus frame would vanish in the teal.
    if (hasFocus()) {
        QPen dotted(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        painter.setPen(dotted);
        const int under = std::min(caption.bottom() + 1, room.bottom());
        painter.drawLine(caption.left(), under, caption.right(), under);
    }
    if (isChecked()) draw_frame(painter, rect(), frame);
}

}  // namespace pagerprog
