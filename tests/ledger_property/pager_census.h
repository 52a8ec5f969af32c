#pragma once
// Which capcodes the pagers hold, judged only from the simulated boards'
// frame logs (tools/boardsim/frame_log.h), never from what the programmer
// says or records.
//
// A pager is what sits on a board from one "attach" line of that board to the
// next. It holds the capcodes of the last write the board stored in it. It
// counts as a pager that may leave the bench when that write was made by a
// sound board (fault=none) and the board's cable was not pulled afterwards: a
// board that starts again (unplugged and plugged back in) leaves its pager's
// last write in doubt, and only a new write on it counts again. A pager on a
// faulty board goes to the reject bin whatever it holds, and so does a pager
// the programmer said failed (the technician's own reject bin: what the
// pager holds is still read from the frame log alone).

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

struct CountedPager {
    std::string board;
    int pager = 0;      // 1 for the board's first pager
    int log_line = 0;   // the write it holds, 1 for the first line of the log
    std::array<std::int32_t, 4> capcodes{};
};

// One capcode value held by more than one counted pager.
struct SharedCapcode {
    int k = 0;  // 0 for the first capcode
    std::int32_t value = 0;
    std::vector<CountedPager> pagers;
};

class PagerCensus {
public:
    // Takes the lines of one or more boards' frame logs, in order, and the
    // pagers the technician put in the reject bin.
    explicit PagerCensus(const std::vector<std::string>& lines, std::set<BoardPager> rejected = {});

    const std::vector<CountedPager>& counted() const { return counted_; }
    // Lines the census could not read (a log cut short by a kill).
    const std::vector<std::string>& unreadable() const { return unreadable_; }
    // Every value of capcode k (each k of `rising`) held by two or more
    // counted pagers.
    std::vector<SharedCapcode> shared(const std::vector<int>& rising) const;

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
    // The pager leaves the board: it counts if its last write does.
    void retire(Board& board);

    std::set<BoardPager> rejected_;
    std::map<std::string, Board> boards_;
    std::vector<CountedPager> counted_;
    std::vector<std::string> unreadable_;
};

std::string describe(const SharedCapcode& shared);

}  // namespace pagerprog::test
