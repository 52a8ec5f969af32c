#include "ui/message_box_sink.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>

namespace pagerprog {

namespace {
QMessageBox::Icon box_icon(MessageSink::Icon icon) {
    switch (icon) {
        case MessageSink::Icon::Warning: return QMessageBox::Warning;
        case MessageSink::Icon::Information: return QMessageBox::Information;
        case MessageSink::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A message box sizes itself to its text, but the window manager draws the
// caption beside the window icon and up to three buttons, often in a larger
// bold font: a box for a short text would cut "KV730_NB(USB)". The caption
// is measured half again as large and bold, with room for four buttons.
int caption_width(const QMessageBox& box) {
    QFont caption_font = box.font();
    caption_font.setBold(true);
    caption_font.setPointSizeF(caption_font.pointSizeF() * 1.5);
    const int button = std::max(32, box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box));
    return QFontMetrics(caption_font).horizontalAdvance(box.windowTitle()) + 4 * button;
}

// QMessageBox fixes its own size; a spacer across its grid is the one way to
// widen it.
void make_room_for_caption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    grid->addItem(new QSpacerItem(caption_width(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
}

// The text can be selected with the mouse, so that a path or a reason can be
// copied out of the box.
int show(QMessageBox& box) {
    make_room_for_caption(box);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    return box.exec();
}
}  // namespace

void MessageBoxSink::message(std::string_view text, Icon icon) {
    QMessageBox box(box_icon(icon), kMessageBoxTitle, text_of(text), QMessageBox::Ok, parent_);
    show(box);
}

void MessageBoxSink::detailed_message(std::string_view text, Icon icon, std::string_view details) {
    QMessageBox box(box_icon(icon), kMessageBoxTitle, text_of(text), QMessageBox::Ok, parent_);
    box.setDetailedText(text_of(details));
    // Enter closes the box as it closes every other; the details open only
    // by their own button.
    box.setDefaultButton(QMessageBox::Ok);
    for (QAbstractButton* button : box.buttons())
        if (auto* push = qobject_cast<QPushButton*>(button); push && box.buttonRole(button) != QMessageBox::AcceptRole)
            push->setAutoDefault(false);
    show(box);
}

bool MessageBoxSink::ask_yes_no(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, kMessageBoxTitle, text_of(text), QMessageBox::Yes | QMessageBox::No, parent_);
    return show(box) == QMessageBox::Yes;
}

}  // namespace pagerprog
