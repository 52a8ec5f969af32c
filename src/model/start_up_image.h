#pragma once
// The image the main window holds right after its start-up when no
// default.tbl is opened: the default image with band 4 chosen and the
// window's refresh applied. A simulated pager that starts with it verifies
// against a window that was just started.

#include "image/pager_image.h"

namespace pagerprog {

PagerImage start_up_image();

// The program folder of a window started without one of its own: a path
// under which no file can ever be (a device is no folder), so no default.tbl
// is opened, and nothing is made that a killed program would leave behind.
inline constexpr const char* kFolderWithoutFiles = "/dev/null";

}  // namespace pagerprog
