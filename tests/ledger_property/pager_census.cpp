#include "pager_census.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "frequency/band_recognition.h"
#include "frequency/read_back.h"
#include "image/pager_image.h"
#include "paging/test_page.h"

namespace pagerprog::test {

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// What follows `key` in `word`, when the word starts with it.
std::optional<std::string> value_of(const std::string& word, const std::string& key) {
    if (word.rfind(key, 0) != 0) return std::nullopt;
    return word.substr(key.size());
}

// "1,2,3,4" into four numbers.
std::optional<std::array<std::int32_t, 4>> capcodes_of(const std::string& text) {
    std::array<std::int32_t, 4> values{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto [next, error] = std::from_chars(at, end, values[k]);
        if (error != std::errc()) return std::nullopt;
        const bool last = k + 1 == values.size();
        if (last ? next != end : (next == end || *next != ',')) return std::nullopt;
        at = next + 1;
    }
    return values;
}

// "1100" into four flags.
std::optional<std::array<bool, 4>> flags_of(const std::string& text) {
    if (text.size() != 4 || text.find_first_not_of("01") != std::string::npos) return std::nullopt;
    return std::array<bool, 4>{text[0] == '1', text[1] == '1', text[2] == '1', text[3] == '1'};
}

// The pager's 76 bytes, two hexadecimal digits each.
std::optional<PagerImage> image_of(const std::string& hex) {
    if (hex.size() != 2 * kImageSize) return std::nullopt;
    PagerImage image;
    for (int i = 0; i < kImageSize; ++i) {
        const char* at = hex.data() + 2 * i;
        const auto [next, error] = std::from_chars(at, at + 2, image[i], 16);
        if (error != std::errc() || next != at + 2) return std::nullopt;
    }
    return image;
}

// The channel as the pager's own bytes give it: the band they name, the
// frequency its synthesizer words make in that band, and the baud rate.
PagerChannel channel_of_image(const PagerImage& image) {
    const BandRecognition band = recognise_band(image, kNoBand, 0);
    SynthSettings synth;
    synth.band = band.band;
    synth.pll_mutl = band.pll_mutl;
    return {read_freq(image, synth, true).frequency_text, paging::image_baud(image).value_or(0)};
}

// A write line's pager: "BOARD write fault=F capcodes=C enabled=E image=HEX".
std::optional<CountedPager> written_pager(const std::vector<std::string>& words) {
    if (words.size() != 6) return std::nullopt;
    const auto capcodes = value_of(words[3], "capcodes=");
    const auto enabled = value_of(words[4], "enabled=");
    const auto image = value_of(words[5], "image=");
    if (!capcodes || !enabled || !image) return std::nullopt;
    const auto values = capcodes_of(*capcodes);
    const auto flags = flags_of(*enabled);
    const auto bytes = image_of(*image);
    if (!values || !flags || !bytes) return std::nullopt;
    CountedPager pager;
    pager.board = words[0];
    pager.capcodes = *values;
    pager.enabled = *flags;
    pager.channel = channel_of_image(*bytes);
    return pager;
}

std::vector<int> slots_holding(const CountedPager& p, std::int32_t value) {
    std::vector<int> slots;
    for (int k = 0; k < 4; ++k)
        if (p.enabled[static_cast<std::size_t>(k)] && p.capcodes[static_cast<std::size_t>(k)] == value) slots.push_back(k);
    return slots;
}

}  // namespace

PagerCensus::PagerCensus(const std::vector<std::string>& lines, std::set<BoardPager> rejected,
                         std::map<BoardPager, PagerSeries> series)
    : rejected_(std::move(rejected)), series_(std::move(series)) {
    int number = 0;
    for (const std::string& line : lines) take(line, ++number);
    for (auto& [name, board] : boards_) retire(name, board);
}

void PagerCensus::take(const std::string& line, int number) {
    const auto words = words_of(line);
    if (words.size() < 2) {
        unreadable_.push_back(line);
        return;
    }
    Board& board = boards_[words[0]];
    if (words[1] == "attach") {
        retire(words[0], board);
        ++board.pager;
        const auto from = words.size() == 4 ? value_of(words[2], "returned=") : std::nullopt;
        const auto pager = words.size() == 4 ? value_of(words[3], "pager=") : std::nullopt;
        if (from && pager)
            attach_again(board, {*from, std::atoi(pager->c_str())});
        else if (words.size() != 2)
            unreadable_.push_back(line);
    } else if (words[1] == "start") {
        // Plugged in again: whatever the last write left is in doubt.
        board.holding.sound = false;
    } else if (auto pager = words[1] == "write" ? written_pager(words) : std::nullopt) {
        pager->pager = board.pager;
        pager->log_line = number;
        board.holding.last_write = std::move(*pager);
        board.holding.sound = words[2] == "fault=none";
    } else {
        unreadable_.push_back(line);
    }
}

void PagerCensus::attach_again(Board& board, const BoardPager& place) {
    const auto counted = std::find_if(counted_.begin(), counted_.end(),
                                      [&](const CountedPager& p) { return p.place == place; });
    // A pager that did not count left its board in doubt: it counts again
    // only after a new write.
    if (counted == counted_.end()) return;
    board.holding = {*counted, true};
    counted_.erase(counted);
}

void PagerCensus::retire(const std::string& name, Board& board) {
    const auto& last = board.holding.last_write;
    const BoardPager place{name, board.pager};
    if (last && board.holding.sound && !rejected_.count(place)) {
        counted_.push_back(*last);
        counted_.back().place = place;
    }
    board.holding = {};
}

bool PagerCensus::shared_by_their_series(const CountedPager& a, const CountedPager& b, std::int32_t value) const {
    const auto series_a = series_.find({a.board, a.pager});
    const auto series_b = series_.find({b.board, b.pager});
    if (series_a == series_.end() || series_b == series_.end()) return false;
    if (series_a->second.name.empty() || series_a->second.name != series_b->second.name) return false;
    const std::set<SlotCapcode>& alike = series_a->second.shared;
    for (const CountedPager* p : {&a, &b})
        for (const int k : slots_holding(*p, value))
            if (!alike.count({k, value})) return false;
    return true;
}

std::vector<SharedCapcode> PagerCensus::shared() const {
    // Every enabled capcode of every counted pager, by channel and value.
    std::map<std::pair<PagerChannel, std::int32_t>, std::vector<const CountedPager*>> holders;
    for (const CountedPager& p : counted_)
        for (std::size_t k = 0; k < 4; ++k) {
            if (!p.enabled[k]) continue;
            auto& on_air = holders[{p.channel, p.capcodes[k]}];
            if (on_air.empty() || on_air.back() != &p) on_air.push_back(&p);
        }
    std::vector<SharedCapcode> found;
    for (const auto& [address, pagers] : holders) {
        bool ring_for_each_other = false;
        for (std::size_t i = 0; i < pagers.size(); ++i)
            for (std::size_t j = i + 1; j < pagers.size(); ++j)
                if (!shared_by_their_series(*pagers[i], *pagers[j], address.second)) ring_for_each_other = true;
        if (!ring_for_each_other) continue;
        SharedCapcode shared{address.first, address.second, {}};
        for (const CountedPager* p : pagers) shared.pagers.emplace_back(*p, slots_holding(*p, address.second));
        found.push_back(std::move(shared));
    }
    return found;
}

std::string describe(const SharedCapcode& shared) {
    std::ostringstream text;
    text << "capcode " << shared.value << " on " << shared.channel.frequency << " (10 Hz), " << shared.channel.baud
         << " baud held by " << shared.pagers.size() << " pagers:";
    for (const auto& [p, slots] : shared.pagers) {
        text << " [" << p.board << " pager " << p.pager << " as capcode";
        for (const int k : slots) text << ' ' << k + 1;
        text << ", frame log line " << p.log_line << "]";
    }
    return text.str();
}

}  // namespace pagerprog::test
