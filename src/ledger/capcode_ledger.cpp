/*
 * Maps the ledger's state and kind enums to and from the words they are stored as, and supplies
 * the time stamp, station name and reservation owner the ledger records. Each enum's value is the
 * position of its word in a table, so the word tables must list their words in enum order.
 */
#include "ledger/capcode_ledger.h"

#include <array>
#include <ctime>

#include "files/host.h"
#include "files/system_calls.h"

namespace pagerprog {

namespace {
constexpr std::array<const char*, 4> kStateWords = {"reserved", "passed", "failed", "superseded"};
constexpr std::array<const char*, 4> kKindWords = {"series", "single", "update", "list"};

// Searches the words in order and returns the enum at the matching position; for example "failed"
// is at position 2, which gives DealingState::Failed. An unknown word gives nullopt.
template <typename Enum, std::size_t N>
std::optional<Enum> enum_of_word(const std::array<const char*, N>& words, const std::string& word) {
    for (std::size_t i = 0; i < words.size(); ++i)
        if (word == words[i]) return static_cast<Enum>(i);
    return std::nullopt;
}
}  // namespace

const char* state_word(DealingState state) { return kStateWords[static_cast<std::size_t>(state)]; }

std::optional<DealingState> state_of_word(const std::string& word) {
    return enum_of_word<DealingState>(kStateWords, word);
}

const char* kind_word(DealingKind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }

std::optional<DealingKind> kind_of_word(const std::string& word) { return enum_of_word<DealingKind>(kKindWords, word); }

std::string ledger_time_now() {
    const std::tm utc = utc_calendar(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string station_name() {
    const std::string name = host_name();
    // An empty host name is recorded as "unknown", so a dealing's station is never blank.
    return name.empty() ? "unknown" : name;
}

ReservationOwner this_program() {
    // Read once per process: a process forked from this one is another owner.
    static thread_local ReservationOwner self;
    if (self.process != process_number()) self = {process_number(), process_started(process_number())};
    return self;
}

}  // namespace pagerprog
