#include "ui/face_font.h"

namespace pagerprog {

QFont face_font(Face face, double points) {
    const bool courier = face == Face::CourierBold;
    QFont font(courier ? QStringLiteral("Courier New") : QStringLiteral("Arial"));
    font.setStyleHint(courier ? QFont::TypeWriter : QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(face != Face::Plain);
    return font;
}

}  // namespace pagerprog
