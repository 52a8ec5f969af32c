#pragma once
// An image field by field, in the window's own words. The frequency part is
// what the window shows after opening the file (band, frequency box, spacing,
// divider labels); every other setting as the field map words it.

#include <string>
#include <vector>

#include "cli/table_session.h"
#include "image/image_differences.h"
#include "image/pager_image.h"

namespace pagerprog::cli {

// `window` has just opened the image whose bytes are `as_stored`.
std::vector<ListedValue> list_image(const Form1Model& window, const PagerImage& as_stored);

}  // namespace pagerprog::cli
