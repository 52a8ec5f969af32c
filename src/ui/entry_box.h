#pragma once
// A one-line entry box that hands its keys and focus changes to the window
// model, which decides what a key does and checks the entry.

#include <QLineEdit>

namespace pagerprog {

class Form1Model;

class EntryBox final : public QLineEdit {
    Q_OBJECT
public:
    // `typing_limit`: the most characters typing or pasting can leave in the box.
    EntryBox(Form1Model& model, const QString& name, int typing_limit, QWidget* parent);

    // Text the window puts in the box shows whole, however long, and a text
    // longer than the box shows its start, where a number's leading digits are.
    void show_text(const QString& text);
    // Selects the text with the cursor at its start, which thus stays in sight.
    void select_whole();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class TypingLimit;

    // Whether an edit may leave `text` in the box: within the limit, or
    // shorter than before (deleting from a longer text the window showed).
    bool takes(const QString& text) const;

    Form1Model& model_;
    std::string name_;
    int typing_limit_;
    QString before_edit_;
    bool showing_ = false;
};

}  // namespace pagerprog
