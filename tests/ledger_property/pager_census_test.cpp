// The judge of the whole-run test, on frame log lines written out here: it
// must see a capcode in two pagers where there is one, and only there.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image/default_image.h"
#include "pager_census.h"

namespace pagerprog::test {
namespace {

// The start-up image on band 4's first frequency, as the window stores it:
// digits 1 5 3 0 0 0 0 at 0x30, INCD 10, N word 00 A4 80 (21056 steps of
// 6.25 kHz above the 21.4 MHz offset: 153.000 MHz), band marker 151, R word
// 1A 31 (20.95 MHz / ((6705 - 1) / 16 x 8) = 6.25 kHz); baud code 3 at 0x1F
// bits 5-4 (1200 bps).
PagerImage start_up() {
    PagerImage image = default_image();
    // The fourteen bytes land at 0x30 to 0x3D, byte i at 0x30 + i, so the N word's last byte is
    // index 10, address 0x3A, which next_frequency() changes.
    const std::array<std::uint8_t, 14> synth = {0x01, 0x05, 0x03, 0x00, 0x00, 0x00, 0x00,
                                                0x10, 0x00, 0xA4, 0x80, 0x97, 0x1A, 0x31};
    for (std::size_t i = 0; i < synth.size(); ++i) image[0x30 + static_cast<int>(i)] = synth[i];
    return image;
}

// N word 00 A4 82: two more half steps of 6.25 kHz, 153.00625 MHz.
PagerImage next_frequency() {
    PagerImage image = start_up();
    // Only the N word's low byte goes from 0x80 to 0x82; baud, capcodes and the rest stay as
    // start_up() has them, so the same capcodes differ from the start-up pager by frequency alone.
    image[0x3A] = 0x82;
    return image;
}

// Baud code 1 at 0x1F bits 5-4: 2400 bps.
PagerImage other_baud() {
    PagerImage image = start_up();
    // Clearing the mask 0x30 and then setting 0x10 puts code 1 in bits 5-4 whatever code was
    // there, and keeps the byte's other six bits unchanged.
    image[0x1F] = static_cast<std::uint8_t>((image[0x1F] & ~0x30) | 0x10);
    return image;
}

std::string hex_of(const PagerImage& image) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    // Each byte becomes two uppercase digits, high nibble first (0xA4 gives "A4"), and the census
    // reads each pager's channel back from this text.
    for (const std::uint8_t b : image.bytes()) hex += {kHex[b >> 4], kHex[b & 0x0F]};
    return hex;
}

// The image defaults to start_up() and the fault to "none", so a call without them writes a pager
// on the start-up channel from a sound board.
std::string written(const char* board, std::array<int, 4> capcodes, const char* enabled,
                    const PagerImage& image = start_up(), const char* fault = "none") {
    // The line is laid out as a board's write line: board, "write", fault, four comma-separated
    // capcodes, one enabled digit per slot with slot 1 first, then the image; "1100" enables
    // capcodes 1 and 2.
    return std::string(board) + " write fault=" + fault + " capcodes=" + std::to_string(capcodes[0]) + "," +
           std::to_string(capcodes[1]) + "," + std::to_string(capcodes[2]) + "," + std::to_string(capcodes[3]) +
           " enabled=" + enabled + " image=" + hex_of(image);
}

// A pager with its 1st capcode enabled, the others as the start-up image has them.
std::string write(const char* board, int c1, const char* fault = "none") {
    // Slots 2 to 4 hold the same 1234567 in every such pager but are disabled, so only c1 can make
    // two of these pagers ring for each other.
    return written(board, {c1, 1234567, 1234567, 1234567}, "1000", start_up(), fault);
}

// This is the text describe() gives start_up()'s channel, the same channel the image test expects
// as {"15300000", 1200}.
const char* const kOnStartUpChannel = "on 15300000 (10 Hz), 1200 baud";

// The expected describe() text for a capcode held by exactly two pagers on the start-up channel;
// `holders` lists each pager's bracket in the order describe() prints them.
std::string held(int value, const std::string& holders) {
    return "capcode " + std::to_string(value) + " " + kOnStartUpChannel + " held by 2 pagers: " + holders;
}

// Both series share 7777 in slot 1, the second capcode, but under different names;
// shared_by_their_series() needs one series, so a pager of each still rings for the other.
const PagerSeries kGroupS{"s.tbl", {{1, 7777}}};
const PagerSeries kGroupT{"t.tbl", {{1, 7777}}};

struct CensusCase {
    const char* what;
    std::vector<std::string> lines;
    // An empty list means no capcode may be found shared; the order must be the order shared()
    // returns.
    std::vector<std::string> shared;  // describe() of each
    std::set<BoardPager> rejected = {};
    // A place missing here is a pager of no series, alike to an explicit PagerSeries{} with an
    // empty name.
    std::map<BoardPager, PagerSeries> series = {};
};

TEST(PagerCensus, FindsACapcodeInTwoPagersOnlyWhereItIs) {
    const std::vector<CensusCase> cases = {
        {"two boards' pagers with one capcode",
         {"a start fault=none", "b start fault=none", write("a", 1000), write("b", 1000)},
         {held(1000, "[a pager 1 as capcode 1, frame log line 3] [b pager 1 as capcode 1, frame log line 4]")}},
        {"one board, the same capcode on the pager after the next",
         {"a start fault=none", write("a", 1000), "a attach", write("a", 1001), "a attach", write("a", 1000)},
         {held(1000, "[a pager 1 as capcode 1, frame log line 2] [a pager 3 as capcode 1, frame log line 6]")}},
        {"a pager written again keeps only its last capcodes",
         {"a start fault=none", write("a", 1000), write("a", 1001), "a attach", write("a", 1000)},
         {}},
        {"a faulty board's pager is a reject",
         {"a start fault=wrong-ack", "b start fault=none", write("a", 1000, "wrong-ack"), write("b", 1000)},
         {}},
        {"a pulled cable leaves the last write in doubt",
         {"a start fault=none", write("a", 1000), "a start fault=none", "b start fault=none", write("b", 1000)},
         {}},
        {"a write after the cable is back counts again",
         {"a start fault=none", write("a", 1000), "a start fault=none", write("a", 1005), "b start fault=none",
          write("b", 1005)},
         {held(1005, "[a pager 1 as capcode 1, frame log line 4] [b pager 1 as capcode 1, frame log line 6]")}},
        {"the second capcode, enabled in both",
         {"a start fault=none", written("a", {1000, 7, 1, 1}, "1100"), "a attach",
          written("a", {1001, 7, 1, 1}, "1100")},
         {held(7, "[a pager 1 as capcode 2, frame log line 2] [a pager 2 as capcode 2, frame log line 4]")}},
        {"a pager the programmer said failed goes to the reject bin",
         {"a start fault=none", write("a", 1000), "a attach", write("a", 1000)},
         {},
         {{"a", 1}}},
        {"a reject of another board's pager leaves this one counted",
         {"a start fault=none", write("a", 1000), "a attach", write("a", 1000)},
         {held(1000, "[a pager 1 as capcode 1, frame log line 2] [a pager 2 as capcode 1, frame log line 4]")},
         {{"b", 1}, {"a", 3}}},
        {"a line cut short by a kill is no pager",
         {"a start fault=none", write("a", 1000), "a attach", "a write fault=none capcodes=1000,12"},
         {}},
        {"a 3rd capcode that is another pager's 1st on one channel",
         {"a start fault=none", "b start fault=none", written("a", {1000, 5, 6, 8}, "1000"),
          written("b", {2000, 5, 1000, 8}, "1010")},
         {held(1000, "[a pager 1 as capcode 1, frame log line 3] [b pager 1 as capcode 3, frame log line 4]")}},
        {"a 4th capcode that is another pager's 2nd, both enabled",
         {"a start fault=none", written("a", {1000, 3000, 6, 8}, "1100"), "a attach",
          written("a", {2000, 5, 6, 3000}, "1001")},
         {held(3000, "[a pager 1 as capcode 2, frame log line 2] [a pager 2 as capcode 4, frame log line 4]")}},
        {"the same capcodes on another frequency",
         {"a start fault=none", "b start fault=none", written("a", {1000, 5, 6, 8}, "1000"),
          written("b", {2000, 5, 1000, 8}, "1010", next_frequency())},
         {}},
        {"the same capcodes at another baud rate",
         {"a start fault=none", "b start fault=none", written("a", {1000, 5, 6, 8}, "1000"),
          written("b", {2000, 5, 1000, 8}, "1010", other_baud())},
         {}},
        {"a disabled capcode is no address",
         {"a start fault=none", "b start fault=none", written("a", {1000, 5, 6, 8}, "1000"),
          written("b", {2000, 1000, 1000, 1000}, "1000")},
         {}},
        {"a capcode one series shares in its slot",
         {"a start fault=none", written("a", {1000, 7777, 6, 8}, "1100"), "a attach",
          written("a", {1001, 7777, 6, 8}, "1100")},
         {},
         {},
         {{{"a", 1}, kGroupS}, {{"a", 2}, kGroupS}}},
        {"the shared capcode of one series in a pager of another",
         {"a start fault=none", written("a", {1000, 7777, 6, 8}, "1100"), "a attach",
          written("a", {2001, 7777, 6, 8}, "1100")},
         {held(7777, "[a pager 1 as capcode 2, frame log line 2] [a pager 2 as capcode 2, frame log line 4]")},
         {},
         {{{"a", 1}, kGroupS}, {{"a", 2}, kGroupT}}},
        {"the shared capcode of a series in a pager of no series",
         {"a start fault=none", written("a", {1000, 7777, 6, 8}, "1100"), "a attach",
          written("a", {2001, 7777, 6, 8}, "1100")},
         {held(7777, "[a pager 1 as capcode 2, frame log line 2] [a pager 2 as capcode 2, frame log line 4]")},
         {},
         {{{"a", 1}, kGroupS}}},
        {"the shared capcode in another slot of a pager of its series",
         {"a start fault=none", written("a", {1000, 7777, 6, 8}, "1100"), "a attach",
          written("a", {7777, 7777, 6, 8}, "1100")},
         {held(7777, "[a pager 1 as capcode 2, frame log line 2] [a pager 2 as capcode 1 2, frame log line 4]")},
         {},
         {{{"a", 1}, kGroupS}, {{"a", 2}, kGroupS}}},
        {"a pager of a single write holds all its capcodes alone",
         {"a start fault=none", written("a", {1000, 7777, 6, 8}, "1100"), "a attach",
          written("a", {1001, 7777, 6, 8}, "1100")},
         {held(7777, "[a pager 1 as capcode 2, frame log line 2] [a pager 2 as capcode 2, frame log line 4]")},
         {},
         {{{"a", 1}, PagerSeries{}}, {{"a", 2}, PagerSeries{}}}},
        {"a pager attached again and written onto another channel leaves its old one",
         {"a start fault=none", write("a", 1000), "a attach", "b attach returned=a pager=1",
          written("b", {1000, 1234567, 1234567, 1234567}, "1000", next_frequency()), write("a", 1000)},
         {}},
        {"a pager attached again without a new write still holds its capcodes",
         {"a start fault=none", write("a", 1000), "a attach", "b attach returned=a pager=1", write("a", 1000)},
         {held(1000, "[a pager 2 as capcode 1, frame log line 5] [a pager 1 as capcode 1, frame log line 2]")}},
        {"a pager attached again keeps the series of its write",
         {"a start fault=none", written("a", {1000, 7777, 6, 8}, "1100"), "a attach",
          "b attach returned=a pager=1", written("a", {1001, 7777, 6, 8}, "1100")},
         {},
         {},
         {{{"a", 1}, kGroupS}, {{"a", 2}, kGroupS}, {{"b", 2}, PagerSeries{}}}},
        {"a pager attached again goes to the reject bin from its new place",
         {"a start fault=none", write("a", 1000), "a attach", "b attach returned=a pager=1", write("a", 1000)},
         {},
         {{"b", 2}}},
        {"a pager that did not count is in doubt when attached again",
         {"a start fault=wrong-ack", write("a", 1000, "wrong-ack"), "a attach", "b attach returned=a pager=1",
          "b start fault=none", write("b", 1000)},
         {}},
    };
    for (const CensusCase& c : cases) {
        // Each case builds its own census from its own lines, so nothing carries over from one
        // case to the next.
        const PagerCensus census(c.lines, c.rejected, c.series);
        std::vector<std::string> found;
        // The comparison is ordered, so each case's expected strings follow the order in which
        // shared() yields its findings.
        for (const SharedCapcode& s : census.shared()) found.push_back(describe(s));
        EXPECT_EQ(found, c.shared) << c.what;
        // Only the cut-short case may leave unreadable lines; in any other case an unreadable line
        // means the lines built by write() or written() no longer parse.
        EXPECT_TRUE(census.unreadable().empty() || std::string(c.what) == "a line cut short by a kill is no pager")
            << c.what;
    }
}

TEST(PagerCensus, ReadsEachPagersChannelFromItsImage) {
    // band0 keeps the start-up capcodes and baud, so only its band and frequency bytes set it
    // apart from the other three pagers.
    PagerImage band0 = start_up();
    // Band 0 by the hundreds-of-MHz digit 9 at 0x30; R word 0x0400 at 0x3C
    // gives 12.8 MHz x 5 / 1024 = 62.5 kHz steps, N word 0x0038A0 14496 of them:
    // 906.000 MHz + 21.4 MHz = 927.4 MHz.
    band0[0x30] = 0x09;
    // The six bytes cover 0x38 to 0x3D: the N word, the byte after it and the R word, in the
    // layout start_up() uses.
    for (const auto& [address, byte] : {std::pair{0x38, 0x00}, {0x39, 0x38}, {0x3A, 0xA0}, {0x3B, 0x00}, {0x3C, 0x04}, {0x3D, 0x00}})
        band0[address] = static_cast<std::uint8_t>(byte);
    // Each write is followed by an attach, so the four writes are four pagers, each sound and each
    // counted with the image it took.
    const PagerCensus census({"a start fault=none", written("a", {1, 2, 3, 4}, "1000"), "a attach",
                              written("a", {1, 2, 3, 4}, "1000", next_frequency()), "a attach",
                              written("a", {1, 2, 3, 4}, "1000", other_baud()), "a attach",
                              written("a", {1, 2, 3, 4}, "1000", band0)});
    std::vector<PagerChannel> channels;
    for (const CountedPager& p : census.counted()) channels.push_back(p.channel);
    // The expected channels follow the writes' order: the start-up channel, next_frequency() 6.25
    // kHz higher, other_baud() at 2400 bps, and band0 at 92740000 in 10-Hz units.
    EXPECT_EQ(channels, (std::vector<PagerChannel>{
                            {"15300000", 1200}, {"15300625", 1200}, {"15300000", 2400}, {"92740000", 1200}}));
}

TEST(PagerCensus, NamesTheLinesItCannotRead) {
    // Its capcodes and enabled flags parse, but image=00 is a single byte, too short to be a pager
    // image, so the whole line is unreadable.
    const std::string short_image = "a write fault=none capcodes=10,11,3,4 enabled=1000 image=00";
    // The start line reads as a board starting and is not listed; the capcode "x", the short image
    // and "garbage" are each named once, in log order.
    const PagerCensus census({"a start fault=none", "a write fault=none capcodes=10,x,3,4 enabled=1000 image=00",
                              short_image, "garbage"});
    EXPECT_EQ(census.unreadable(), (std::vector<std::string>{"a write fault=none capcodes=10,x,3,4 enabled=1000 image=00",
                                                             short_image, "garbage"}));
    // With every write line unreadable, the board holds no write, so no pager is counted even
    // though a board started.
    EXPECT_TRUE(census.counted().empty());
}

}  // namespace
}  // namespace pagerprog::test
