#include "pager_census.h"

#include <charconv>
#include <sstream>

namespace pagerprog::test {

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// "capcodes=1,2,3,4" into four numbers.
std::optional<std::array<std::int32_t, 4>> capcodes_of(const std::string& word) {
    static const std::string key = "capcodes=";
    if (word.rfind(key, 0) != 0) return std::nullopt;
    std::array<std::int32_t, 4> values{};
    const char* at = word.data() + key.size();
    const char* end = word.data() + word.size();
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto [next, error] = std::from_chars(at, end, values[k]);
        if (error != std::errc()) return std::nullopt;
        const bool last = k + 1 == values.size();
        if (last ? next != end : (next == end || *next != ',')) return std::nullopt;
        at = next + 1;
    }
    return values;
}

}  // namespace

PagerCensus::PagerCensus(const std::vector<std::string>& lines, std::set<BoardPager> rejected)
    : rejected_(std::move(rejected)) {
    int number = 0;
    for (const std::string& line : lines) take(line, ++number);
    for (auto& entry : boards_) retire(entry.second);
}

void PagerCensus::take(const std::string& line, int number) {
    const auto words = words_of(line);
    if (words.size() < 2) {
        unreadable_.push_back(line);
        return;
    }
    Board& board = boards_[words[0]];
    if (words[1] == "attach") {
        retire(board);
        ++board.pager;
        board.holding = {};
    } else if (words[1] == "start") {
        // Plugged in again: whatever the last write left is in doubt.
        board.holding.sound = false;
    } else if (words[1] == "write" && words.size() >= 4) {
        const auto capcodes = capcodes_of(words[3]);
        if (!capcodes) {
            unreadable_.push_back(line);
            return;
        }
        board.holding.last_write = CountedPager{words[0], board.pager, number, *capcodes};
        board.holding.sound = words[2] == "fault=none";
    } else {
        unreadable_.push_back(line);
    }
}

void PagerCensus::retire(Board& board) {
    const auto& last = board.holding.last_write;
    if (last && board.holding.sound && !rejected_.count({last->board, last->pager})) counted_.push_back(*last);
    board.holding = {};
}

std::vector<SharedCapcode> PagerCensus::shared(const std::vector<int>& rising) const {
    std::vector<SharedCapcode> found;
    for (const int k : rising) {
        std::map<std::int32_t, std::vector<CountedPager>> holders;
        for (const CountedPager& p : counted_) holders[p.capcodes[static_cast<std::size_t>(k)]].push_back(p);
        for (auto& [value, pagers] : holders)
            if (pagers.size() > 1) found.push_back({k, value, pagers});
    }
    return found;
}

std::string describe(const SharedCapcode& shared) {
    std::ostringstream text;
    text << "capcode " << shared.k + 1 << " = " << shared.value << " held by " << shared.pagers.size() << " pagers:";
    for (const CountedPager& p : shared.pagers)
        text << " [" << p.board << " pager " << p.pager << ", frame log line " << p.log_line << "]";
    return text.str();
}

}  // namespace pagerprog::test
