#pragma once
// The ledger of the capcode series: the one authority on which capcode of a
// series went into which pager. A capcode is reserved, durably, before its
// pager is written and settled as passed or failed after the pager's verify.
// A reserved or passed capcode is held: it is never reserved again, by this
// process or any other sharing the store, so no two pagers get one capcode.
// A failed capcode is free again; a reservation that was never settled (a
// crash, a pulled cable) keeps holding its capcode until a person settles it.
// A reservation keeps its owner, the program that made it: while that
// program runs and has its ledger open the pager is being written, and the
// reservation is neither announced as never settled nor settled by hand.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pagerprog {

// The ledger's file in a records folder.
inline constexpr const char* kLedgerFileName = "ledger.sqlite";

enum class DealingState { Reserved, Passed, Failed, Superseded };

// The word a state is stored and shown as: "reserved", "passed", ...
const char* state_word(DealingState state);
std::optional<DealingState> state_of_word(const std::string& word);

// A capcode of a pager; only the capcodes that rise through the series are
// kept (the others are the table file's, the same in every pager).
using SeriesCapcodes = std::array<std::optional<std::int32_t>, 2>;

// The channel a pager listens on: its receive frequency and its baud rate.
// Two pagers on one channel that hold one capcode ring for each other's
// pages, whatever slot or series put it there.
struct Channel {
    std::int64_t frequency_hz = 0;
    int baud = 0;
    friend bool operator==(const Channel&, const Channel&) = default;
};

// One of the four capcodes a pager holds, as written into it.
struct PagerAddress {
    std::int32_t capcode = 0;
    bool enabled = false;
    friend bool operator==(const PagerAddress&, const PagerAddress&) = default;
};
using PagerAddresses = std::array<PagerAddress, 4>;

// How a pager came into the ledger.
enum class DealingKind { Series, Single, Update, List };
const char* kind_word(DealingKind kind);
std::optional<DealingKind> kind_of_word(const std::string& word);

// The program that made a reservation: its process on the station and when
// that process started (a later process given the same number is another
// program). Process 0 for a reservation kept before owners were.
struct ReservationOwner {
    std::int64_t process = 0;
    std::string started;
    // Read with the reservation: its owner still runs and holds it, so its
    // pager is being written at this moment.
    bool running = false;
};

struct Dealing {
    std::int64_t id = 0;  // given by the ledger, in the order of dealing
    std::string series;
    // The capcodes that rise through the series (empty for the others).
    SeriesCapcodes capcodes;
    // All four capcodes of the pager with their enable flags.
    PagerAddresses addresses{};
    // Empty for a pager dealt before channels were kept: it conflicts with
    // every channel until the technician names its channel.
    std::optional<Channel> channel;
    std::string holder;  // who the pager is for, from a customer's list
    DealingKind kind = DealingKind::Series;
    DealingState state = DealingState::Reserved;
    std::string station;  // the host name of the machine that dealt it
    std::string port;
    std::string table_file;
    std::string serial;   // the pager's serial number when it was scanned
    std::string reserved_at;
    std::string settled_at;
    // On reserving: the ledger's earlier entries of this very pager (an
    // update re-programs a pager the ledger holds), marked superseded in the
    // same transaction, before its capcodes are claimed again.
    std::vector<std::int64_t> replaces{};
    // Of a reservation: who made it; the ledger fills it in.
    ReservationOwner owner{};
};

struct Reservation {
    bool reserved = false;
    std::int64_t id = 0;
    // When not reserved: the dealing that holds one of the capcodes, or the serial.
    std::optional<Dealing> holder;
    // When a capcode on the air was the reason: that capcode.
    std::optional<std::int32_t> capcode_on_air;
    // Earlier pagers marked superseded by this reservation.
    std::vector<Dealing> superseded;
};

// A capcode some pager holds on a channel (or on every channel, for a pager
// whose channel the ledger does not know).
struct HeldCapcode {
    std::int32_t capcode = 0;
    // Shared by every pager of `holder.series` (a capcode that does not rise);
    // else `holder`'s own.
    bool shared_by_series = false;
    Dealing holder;
};

// What a series deals from, read by the ledger's indexes whatever the
// number of its pagers.
struct SeriesState {
    // The capcodes of its last dealing, which say the ones that rose;
    // nothing when the series was never dealt.
    std::optional<SeriesCapcodes> last;
    // The highest capcode dealt in each slot, whatever became of its pager.
    SeriesCapcodes highest;
    // Its reservations never settled, in the order dealt.
    std::vector<Dealing> unsettled;
    // The capcodes of its failed pagers that no pager of the series holds
    // since, in the order dealt.
    std::vector<SeriesCapcodes> failed_free;
};

// A capcode that rises through a series, held there by the pager `id`.
struct SeriesHeld {
    std::int32_t capcode = 0;
    std::int64_t id = 0;
};

// One series as the `ledger` command shows it.
struct SeriesSummary {
    std::string name;
    std::array<std::optional<std::int32_t>, 2> next;  // of the capcodes that rise
    int passed = 0;
    int failed = 0;
    int unsettled = 0;
    std::vector<Dealing> unsettled_dealings;
};

// The dealings a technician looks for: of a series (every series when
// empty), with a serial, holding a capcode (one that rose, or any enabled).
struct DealingSearch {
    std::string series;
    std::optional<std::string> serial;
    std::optional<std::int32_t> capcode;
};

// What keeping the ledger ran into: a database that cannot be opened or
// written, a dropped connection. The message never holds a password.
class LedgerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CapcodeLedger {
public:
    virtual ~CapcodeLedger() = default;

    // Where the ledger is kept, fit to be shown (no password).
    virtual std::string where() const = 0;
    // One durable transaction: `dealing` is reserved unless a capcode of it,
    // or its serial, is held in its series. With `supersede`, the earlier
    // holders of its capcodes are marked superseded first (the technician
    // said those pagers no longer hold them).
    virtual Reservation reserve(const Dealing& dealing, bool supersede) = 0;
    // Settles a reservation as passed or failed, durably; false when it was
    // not (or no longer) reserved.
    virtual bool settle(std::int64_t id, DealingState state) = 0;
    // The dealings of `series` (every series when empty), in the order dealt;
    // each reservation says whether its owner still holds it.
    virtual std::vector<Dealing> dealings(const std::string& series) const = 0;
    // What the series deals from.
    virtual SeriesState series_state(const std::string& series) const = 0;
    // The capcodes from `lowest` to `highest` that pagers of `series` hold
    // in `slot` (0: the 1st capcode, 1: the 2nd), lowest first.
    virtual std::vector<SeriesHeld> held_in_series(const std::string& series, std::size_t slot, std::int32_t lowest,
                                                   std::int32_t highest) const = 0;
    // The reservations never settled of `series` (every series when empty),
    // in the order dealt; each says whether its owner still holds it.
    virtual std::vector<Dealing> unsettled(const std::string& series) const = 0;
    // Every series (or `series` alone) in the order each was first dealt.
    virtual std::vector<SeriesSummary> summaries(const std::string& series) const = 0;
    // The dealings `search` asks for, in the order dealt.
    virtual std::vector<Dealing> search(const DealingSearch& search) const = 0;
    // The capcodes from `lowest` to `highest` held on `channel`, lowest first.
    virtual std::vector<HeldCapcode> held_between(const Channel& channel, std::int32_t lowest,
                                                  std::int32_t highest) const = 0;
    // Tells the ledger the channel of a pager it has without one (dealt before
    // channels were kept): its capcodes then meet that channel only. Refused,
    // naming the holder, where another pager holds one of them there.
    virtual Reservation name_channel(std::int64_t id, const Channel& channel) = 0;
    // Settlements that could not be written yet (a dropped connection): they
    // are written at the next contact with the store.
    virtual std::size_t settlements_waiting() const { return 0; }
};

// The time of an event as the ledger keeps it: UTC, ISO 8601.
std::string ledger_time_now();
// The machine's host name, the station of its dealings.
std::string station_name();
// This program as the owner of the reservations it makes.
ReservationOwner this_program();

}  // namespace pagerprog
