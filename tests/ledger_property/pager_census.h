#pragma once
// Which capcodes the pagers hold, judged only from the simulated boards'
// frame logs (tools/boardsim/frame_log.h), never from what the programmer
// says or records.
//
// A pager is what sits on a board from one "attach" line of that board to the
// next. It holds the capcodes of the last write the board stored in it. A
// pager counted when it left its board may be attached again, on any board
// ("attach returned="): it takes what it held along, and leaves its old
// place, so a write there (an update onto another channel) replaces it. It
// counts as a pager that may leave the bench when that write was made by a
// sound board (fault=none) and the board's cable was not pulled afterwards: a
// board that starts again (unplugged and plugged back in) leaves its pager's
// last write in doubt, and only a new write on it counts again. A pager on a
// faulty board goes to the reject bin whatever it holds, and so does a pager
// the programmer said failed (the technician's own reject bin: what the
// pager holds is still read from the frame log alone).
//
// A capcode is an address on a channel: a pager answers pages to each of its
// enabled capcodes, whichever of its four slots holds it, on the frequency
// and baud rate of its image. So two counted pagers ring for each other when
// they hold one enabled capcode on one channel. The one sharing that is meant
// is a group address: a capcode a series did not raise, in the same slot of
// every pager of that series (the bench knows which series wrote a pager; the
// frame log does not).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pagerprog::test {

// A board's pager by its number: 1 for the board's first pager.
using BoardPager = std::pair<std::string, int>;

// The channel a pager listens on, as its image gives it: the frequency the
// window would show for it (10-Hz units) and the baud rate.
struct PagerChannel {
    std::string frequency;
    int baud = 0;
    friend auto operator<=>(const PagerChannel&, const PagerChannel&) = default;
};

// A slot (0 for the first capcode) and the value it holds.
using SlotCapcode = std::pair<int, std::int32_t>;

// The series a pager was written in, with the capcodes every pager of the
// series holds alike. A pager of no series (a single write) has an empty name:
// all its capcodes are its own.
struct PagerSeries {
    std::string name;
    std::set<SlotCapcode> shared;
};

struct CountedPager {
    // The board and pager that took the write it holds (its series is that
    // pager's); 1 for the board's first pager.
    std::string board;
    int pager = 0;
    int log_line = 0;   // the write it holds, 1 for the first line of the log
    std::array<std::int32_t, 4> capcodes{};
    std::array<bool, 4> enabled{};
    PagerChannel channel;
    // Where it was last attached: the write's place, unless it was attached
    // again since. The reject bin takes pagers by their place.
    BoardPager place;
};

// One capcode on one channel enabled in two or more counted pagers that are
// not all of one series sharing it.
struct SharedCapcode {
    PagerChannel channel;
    std::int32_t value = 0;
    // Each holder with the slots (0 for the first) that hold the value.
    std::vector<std::pair<CountedPager, std::vector<int>>> pagers;
};

class PagerCensus {
public:
    // Takes the lines of one or more boards' frame logs, in order, the
    // pagers the technician put in the reject bin and the series each pager
    // was written in (none given: a pager of its own).
    PagerCensus(const std::vector<std::string>& lines, std::set<BoardPager> rejected = {},
                std::map<BoardPager, PagerSeries> series = {});

    const std::vector<CountedPager>& counted() const { return counted_; }
    // Lines the census could not read (a log cut short by a kill).
    const std::vector<std::string>& unreadable() const { return unreadable_; }
    // Every capcode two counted pagers would both answer on one channel.
    std::vector<SharedCapcode> shared() const;

private:
    struct Holding {
        std::optional<CountedPager> last_write;
        bool sound = false;
    };
    struct Board {
        int pager = 1;
        Holding holding;
    };
    void take(const std::string& line, int number);
    // The pager counted at `place` is attached to `board`, holding what it held.
    void attach_again(Board& board, const BoardPager& place);
    // The pager leaves the board: it counts if its last write does.
    void retire(const std::string& name, Board& board);
    // Whether both pagers hold `value` only as a capcode their one series shares.
    bool shared_by_their_series(const CountedPager& a, const CountedPager& b, std::int32_t value) const;

    std::set<BoardPager> rejected_;
    std::map<BoardPager, PagerSeries> series_;
    std::map<std::string, Board> boards_;
    std::vector<CountedPager> counted_;
    std::vector<std::string> unreadable_;
};

std::string describe(const SharedCapcode& shared);

}  // namespace pagerprog::test
