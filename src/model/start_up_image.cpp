#include "model/start_up_image.h"

#include "link/silent_views.h"
#include "model/form1_model.h"
#include "link/link_kind.h"

namespace pagerprog {

// The window's own start-up, run without a screen from a folder without
// files, so that the image follows every rule the window applies.
PagerImage start_up_image() {
    SilentMessages messages;
    Form1Model window(kBuildLinkKind, messages);
    window.start_up(kFolderWithoutFiles);
    return window.pager_image();
}

}  // namespace pagerprog
