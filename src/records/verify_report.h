#pragma once
// The report of a failed verify: what the pager holds that differs from what
// was written or verified, field by field (named as `pagerprog-cli diff`
// names them, or by the captions the window shows them under), then the raw
// addresses of every differing byte.

#include <string>
#include <vector>

#include "frequency/synth_settings.h"
#include "image/pager_image.h"
#include "operations/programming_flow.h"

namespace pagerprog {

enum class ReportNames { FieldNames, WindowCaptions };

// Empty when the images are equal. `window` is the window's synthesizer state,
// from which the band of each image is recognised; `op` the operation whose
// verify failed, which gives the report its verb.
std::vector<std::string> verify_report(const PagerImage& written, const PagerImage& read,
                                       const SynthSettings& window = {}, PendingOp op = PendingOp::Write,
                                       ReportNames names = ReportNames::FieldNames);

}  // namespace pagerprog
