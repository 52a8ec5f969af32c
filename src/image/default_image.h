#pragma once
// The one configuration the program starts from.

#include "image/pager_image.h"

namespace pagerprog {

PagerImage default_image();

}  // namespace pagerprog
