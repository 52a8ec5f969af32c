#pragma once
// The few typefaces the windows are drawn in, with the closest installed
// substitute when the named family is missing.

#include <QFont>

#include "ui/form1_design.h"

namespace pagerprog {

QFont face_font(Face face, double points);

}  // namespace pagerprog
