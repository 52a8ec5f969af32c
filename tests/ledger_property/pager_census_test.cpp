// The judge of the whole-run test, on frame log lines written out here: it
// must see a capcode in two pagers where there is one, and only there.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pager_census.h"

namespace pagerprog::test {
namespace {

std::string write(const char* board, int c1, const char* fault = "none", int c2 = 1234567) {
    return std::string(board) + " write fault=" + fault + " capcodes=" + std::to_string(c1) + "," +
           std::to_string(c2) + ",1234567,1234567 enabled=1100 image=00";
}

struct CensusCase {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> shared;  // describe() of each
    std::vector<int> rising = {0};
    std::set<BoardPager> rejected = {};
};

TEST(PagerCensus, FindsACapcodeInTwoPagersOnlyWhereItIs) {
    const std::vector<CensusCase> cases = {
        {"two boards' pagers with one capcode",
         {"a start fault=none", "b start fault=none", write("a", 1000), write("b", 1000)},
         {"capcode 1 = 1000 held by 2 pagers: [a pager 1, frame log line 3] [b pager 1, frame log line 4]"}},
        {"one board, the same capcode on the pager after the next",
         {"a start fault=none", write("a", 1000), "a attach", write("a", 1001), "a attach", write("a", 1000)},
         {"capcode 1 = 1000 held by 2 pagers: [a pager 1, frame log line 2] [a pager 3, frame log line 6]"}},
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
         {"capcode 1 = 1005 held by 2 pagers: [a pager 1, frame log line 4] [b pager 1, frame log line 6]"}},
        {"the second capcode, when it rises",
         {"a start fault=none", write("a", 1000, "none", 7), "a attach", write("a", 1001, "none", 7)},
         {"capcode 2 = 7 held by 2 pagers: [a pager 1, frame log line 2] [a pager 2, frame log line 4]"},
         {0, 1}},
        {"a pager the programmer said failed goes to the reject bin",
         {"a start fault=none", write("a", 1000), "a attach", write("a", 1000)},
         {},
         {0},
         {{"a", 1}}},
        {"a reject of another board's pager leaves this one counted",
         {"a start fault=none", write("a", 1000), "a attach", write("a", 1000)},
         {"capcode 1 = 1000 held by 2 pagers: [a pager 1, frame log line 2] [a pager 2, frame log line 4]"},
         {0},
         {{"b", 1}, {"a", 3}}},
        {"a line cut short by a kill is no pager",
         {"a start fault=none", write("a", 1000), "a attach", "a write fault=none capcodes=1000,12"},
         {}},
    };
    for (const CensusCase& c : cases) {
        const PagerCensus census(c.lines, c.rejected);
        std::vector<std::string> found;
        for (const SharedCapcode& s : census.shared(c.rising)) found.push_back(describe(s));
        EXPECT_EQ(found, c.shared) << c.what;
    }
}

TEST(PagerCensus, NamesTheLinesItCannotRead) {
    const PagerCensus census({"a start fault=none", "a write fault=none capcodes=10,x,3,4 image=00", "garbage"});
    EXPECT_EQ(census.unreadable(), (std::vector<std::string>{"a write fault=none capcodes=10,x,3,4 image=00", "garbage"}));
    EXPECT_TRUE(census.counted().empty());
}

}  // namespace
}  // namespace pagerprog::test
