#include "ui/background_picture.h"

#include <QPainter>

#include <array>
#include <cstdint>

namespace pagerprog {

QImage tab_back_texture() {
    constexpr int kSide = 100;
    constexpr std::array<QRgb, 4> kTones = {0xFFC5C5C5, 0xFFCDCDCD, 0xFFD5D5D5, 0xFFDEDEDE};
    QImage texture(kSide, kSide, QImage::Format_RGB32);
    // A fixed pseudo-random grain in 2 x 2 specks, the same on every run.
    std::uint32_t state = 0x2545F491u;
    for (int y = 0; y < kSide; y += 2)
        for (int x = 0; x < kSide; x += 2) {
            state = state * 1664525u + 1013904223u;
            const QRgb tone = kTones[(state >> 28) & 3u];
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) texture.setPixel(x + dx, y + dy, tone);
        }
    return texture;
}

BackgroundPicture::BackgroundPicture(QWidget* parent)
    : QWidget(parent), texture_(QPixmap::fromImage(tab_back_texture())) {
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

void BackgroundPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), texture_);
}

void BackgroundPicture::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (mouse_moved_) mouse_moved_();
}

}  // namespace pagerprog
