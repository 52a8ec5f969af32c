#include "ui/entry_box.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

#include "model/form1_model.h"

namespace pagerprog {

namespace {
// Focus that moves to another window (a message box, a menu) and comes back
// is not an entry being left or entered.
bool window_switch(const QFocusEvent* event) {
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}
}  // namespace

// A box's length limit holds for typing and pasting only: the validator sees
// every change, and lets the window's own text through.
class EntryBox::TypingLimit final : public QValidator {
public:
    explicit TypingLimit(EntryBox& box) : QValidator(&box), box_(box) {}
    State validate(QString& text, int&) const override { return box_.takes(text) ? Acceptable : Invalid; }

private:
    const EntryBox& box_;
};

EntryBox::EntryBox(Form1Model& model, const QString& name, int typing_limit, QWidget* parent)
    : QLineEdit(parent), model_(model), name_(name.toStdString()), typing_limit_(typing_limit) {
    setObjectName(name);
    setValidator(new TypingLimit(*this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { before_edit_ = text; });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { model_.edit_text(name_, text.toStdString()); });
}

void EntryBox::show_text(const QString& text) {
    showing_ = true;
    setText(text);
    setCursorPosition(0);
    showing_ = false;
}

void EntryBox::select_whole() { setSelection(static_cast<int>(text().size()), -static_cast<int>(text().size())); }

bool EntryBox::takes(const QString& text) const {
    return showing_ || text.size() <= typing_limit_ || text.size() < before_edit_.size();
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
