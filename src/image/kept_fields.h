#pragma once
// A fleet re-programmed from a template keeps what makes each pager its
// own: its four capcodes with their enable flags and its password, and any
// other field the technician names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/field_map.h"
#include "image/pager_image.h"

namespace pagerprog {

// The fields every update keeps.
std::vector<const FieldSpec*> always_kept_fields();

// The fields kept: those always kept and the comma-separated field names of
// `named` (as `show` lists them). Nothing, with the unknown name in
// `unknown`, when a name is no field.
std::optional<std::vector<const FieldSpec*>> kept_fields(std::string_view named, std::string& unknown);

// The template with the kept fields as `pager` holds them.
PagerImage updated_image(const PagerImage& template_image, const PagerImage& pager,
                         const std::vector<const FieldSpec*>& kept);

}  // namespace pagerprog
