#include "ui/drop_down_list.h"

#include <QAbstractItemView>
#include <QEvent>

namespace pagerprog {

void DropDownList::changeEvent(QEvent* event) {
    // The popup, once made, takes every font change as Qt hands it on.
    if (event->type() != QEvent::FontChange || findChild<QAbstractItemView*>() != nullptr) {
        QComboBox::changeEvent(event);
        return;
    }
    popup_font_deferred_ = true;
    size_stale_ = size_worked_out_;
    QWidget::changeEvent(event);  // repaint and new geometry, as for any widget
}

// Qt's handling of the font change, held back until now: it also forgets the
// size the list worked out for its former font.
void DropDownList::hand_on_deferred_font() const {
    if (!popup_font_deferred_) return;
    popup_font_deferred_ = false;
    size_stale_ = false;
    QEvent font_change(QEvent::FontChange);
    const_cast<DropDownList*>(this)->QComboBox::changeEvent(&font_change);
}

void DropDownList::settle_size() const {
    if (size_stale_) hand_on_deferred_font();
    size_worked_out_ = true;
}

QSize DropDownList::sizeHint() const {
    settle_size();
    return QComboBox::sizeHint();
}

QSize DropDownList::minimumSizeHint() const {
    settle_size();
    return QComboBox::minimumSizeHint();
}

void DropDownList::showPopup() {
    hand_on_deferred_font();
    QComboBox::showPopup();
}

int DropDownList::height_for(const QFont& font) {
    DropDownList probe;
    probe.setFont(font);
    return probe.sizeHint().height();
}

}  // namespace pagerprog
