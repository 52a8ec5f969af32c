#pragma once
// Outcome of checking what a technician typed into an entry box.

#include <string_view>

namespace pagerprog {

enum class EntryOutcome {
    Ignored,   // nothing to do (an empty box)
    Accepted,  // the value was stored
    Refused,   // `refusal` holds the text to show; the image is unchanged
};

struct EntryResult {
    EntryOutcome outcome = EntryOutcome::Ignored;
    std::string_view refusal;

    static EntryResult ignored() { return {}; }
    static EntryResult accepted() { return {EntryOutcome::Accepted, {}}; }
    static EntryResult refused(std::string_view text) { return {EntryOutcome::Refused, text}; }
    bool is_refused() const { return outcome == EntryOutcome::Refused; }
};

}  // namespace pagerprog
