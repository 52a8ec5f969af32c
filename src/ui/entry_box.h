#pragma once
// A one-line entry box that hands its keys and focus changes to the window
// model, which decides what a key does and checks the entry.

#include <QLineEdit>

namespace pagerprog {

class Form1Model;

class EntryBox final : public QLineEdit {
    Q_OBJECT
public:
    EntryBox(Form1Model& model, const QString& name, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Form1Model& model_;
    std::string name_;
};

}  // namespace pagerprog
