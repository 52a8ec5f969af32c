#include "ui/entry_box.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "ui/form1_model.h"

namespace pagerprog {

namespace {
// Focus that moves to another window (a message box, a menu) and comes back
// is not an entry being left or entered.
bool window_switch(const QFocusEvent* event) {
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}
}  // namespace

EntryBox::EntryBox(Form1Model& model, const QString& name, QWidget* parent)
    : QLineEdit(parent), model_(model), name_(name.toStdString()) {
    setObjectName(name);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { model_.edit_text(name_, text.toStdString()); });
}

void EntryBox::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (typed.size() != 1 || typed.front().unicode() > 0x7F) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const char original = typed.front().toLatin1();
    const char key = model_.key_press(name_, original);
    if (key == '\0') {
        event->accept();
        return;
    }
    if (key == original) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(QChar::fromLatin1(key)),
                      event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QLineEdit::keyPressEvent(&changed);
}

void EntryBox::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (!event->isAutoRepeat()) model_.key_up(name_);
}

void EntryBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    model_.focus_in(name_);
}

void EntryBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!window_switch(event)) model_.focus_out(name_);
}

}  // namespace pagerprog
