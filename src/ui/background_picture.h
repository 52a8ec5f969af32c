#pragma once
// The window's background `picTabBack`: a tiled grey texture under both
// pages, and the place the focus goes to end an entry.

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace pagerprog {

// A 100 x 100 light-grey texture in the tones C5C5C5, CDCDCD, D5D5D5, DEDEDE.
QImage tab_back_texture();

class BackgroundPicture final : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundPicture(QWidget* parent);
    void on_mouse_move(std::function<void()> handler) { mouse_moved_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPixmap texture_;
    std::function<void()> mouse_moved_;
};

}  // namespace pagerprog
