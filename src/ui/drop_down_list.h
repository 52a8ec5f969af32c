#pragma once
// A drop-down list whose popup (a list view in a frame, with its scroll
// bars) is made when the list first opens. Qt makes the popup at every font
// change to hand it the font; the window sets the font of each of its lists
// at start-up and again at every resize, so every start-up made a popup for
// each list that most sessions never open. Here the font reaches the popup
// when it is needed: before the list opens, or before it tells a size it
// worked out for a former font.

#include <QComboBox>

namespace pagerprog {

class DropDownList final : public QComboBox {
public:
    using QComboBox::QComboBox;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

    // The height `font` gives a drop-down list, from one made for the
    // question: the window's own lists would have to hand their fonts on.
    static int height_for(const QFont& font);

protected:
    void changeEvent(QEvent* event) override;

private:
    void hand_on_deferred_font() const;
    void settle_size() const;

    mutable bool popup_font_deferred_ = false;
    mutable bool size_worked_out_ = false;  // Qt keeps it until the next font change
    mutable bool size_stale_ = false;
};

}  // namespace pagerprog
