#include "image/kept_fields.h"

#include <algorithm>
#include <array>

namespace pagerprog {

namespace {
constexpr std::array<std::string_view, 9> kAlwaysKept = {
    "capcode1", "capcode1_enable", "capcode2", "capcode2_enable", "capcode3",
    "capcode3_enable", "capcode4", "capcode4_enable", "password"};

void add_once(std::vector<const FieldSpec*>& fields, const FieldSpec* field) {
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
}
}  // namespace

std::vector<const FieldSpec*> always_kept_fields() {
    std::vector<const FieldSpec*> fields;
    for (const std::string_view name : kAlwaysKept) fields.push_back(find_field(name));
    return fields;
}

std::optional<std::vector<const FieldSpec*>> kept_fields(std::string_view named, std::string& unknown) {
    std::vector<const FieldSpec*> fields = always_kept_fields();
    while (!named.empty()) {
        const std::size_t comma = named.find(',');
        const std::string_view name = named.substr(0, comma);
        named = comma == std::string_view::npos ? std::string_view() : named.substr(comma + 1);
        if (name.empty()) continue;
        const FieldSpec* field = find_field(name);
        if (!field) {
            unknown = std::string(name);
            return std::nullopt;
        }
        add_once(fields, field);
    }
    return fields;
}

PagerImage updated_image(const PagerImage& template_image, const PagerImage& pager,
                         const std::vector<const FieldSpec*>& kept) {
    PagerImage updated = template_image;
    for (const FieldSpec* field : kept) copy_field(updated, pager, *field);
    return updated;
}

}  // namespace pagerprog
