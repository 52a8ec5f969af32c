// A capcode is an address on a channel: the program itself on a
// pseudo-terminal, writing through the capcode ledger of the test's records
// folder, and what the board's own frame log says went into the pagers.

#include "cli_test_support.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "image/field_map.h"
#include "ledger/sqlite_ledger.h"

namespace pagerprog::test {
namespace {

// The default image on its default channel, with capcodes 1 and 2 enabled.
PagerImage table_image(std::int32_t first, std::int32_t second) {
    PagerImage image = default_image();
    store_capcode(image, 0, first);
    store_capcode(image, 1, second);
    image[capcode_base(0)] |= 0x80;
    image[capcode_base(1)] |= 0x80;
    return image;
}

std::vector<std::pair<std::int32_t, std::int32_t>> capcodes_written(const UsbBoardSim& board) {
    std::vector<std::pair<std::int32_t, std::int32_t>> written;
    for (const PagerImage& image : images_written(board))
        written.emplace_back(capcode_value(image, 0), capcode_value(image, 1));
    return written;
}

class ChannelSeries : public ::testing::Test {
protected:
    void SetUp() override { board = board_on_pty(files, default_image()); }
    QStringList write(const char* table, std::int32_t first, std::int32_t second, const QStringList& more) const {
        QStringList arguments = {"write", "--port", QString::fromStdString(board->port_path()),
                                 files.write_table(table, table_image(first, second))};
        return arguments + more;
    }

    Files files;
    std::unique_ptr<UsbBoardSim> board;
};

TEST_F(ChannelSeries, TwoRisingCapcodesThatWouldMeetWriteNothing) {
    const ProgramRun run = run_program(write("b.tbl", 2000, 2001, {"--count", "2", "--auto-increase", "1,2"}), "\n");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("the 2nd capcode reaches 2001, the 1st capcode of pager 2"), std::string::npos) << run.err;
    EXPECT_TRUE(images_written(*board).empty());
}

TEST_F(ChannelSeries, ANewTableFileOnTheSameChannelCannotDealACapcodeAPagerHolds) {
    const ProgramRun b = run_program(write("b.tbl", 2000, 9, {"--count", "2", "--auto-increase", "1"}), "\n");
    ASSERT_EQ(b.status, 0) << b.err;
    const ProgramRun c = run_program(write("c.tbl", 2000, 10, {"--count", "1", "--auto-increase", "1"}));
    EXPECT_EQ(c.status, 1) << c.err;
    EXPECT_NE(c.err.find("capcode 2000 is held on "), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("of series b.tbl"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("the next start free for all 1 pagers is 2002"), std::string::npos) << c.err;
    EXPECT_EQ(capcodes_written(*board), (std::vector<std::pair<std::int32_t, std::int32_t>>{{2000, 9}, {2001, 9}}));
}

TEST_F(ChannelSeries, ContinuingWithTheOtherCapcodeRisingWritesNothingMore) {
    ASSERT_EQ(run_program(write("s.tbl", 1000, 1234567, {"--count", "2", "--auto-increase", "1"}), "\n").status, 0);
    const ProgramRun other =
        run_program(write("s.tbl", 1000, 1234567, {"--continue", "--count", "4", "--auto-increase", "2"}), "\n\n\n");
    EXPECT_EQ(other.status, 1) << other.err;
    EXPECT_EQ(capcodes_written(*board),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{1000, 1234567}, {1001, 1234567}}));
}

TEST_F(ChannelSeries, ASingleWriteHoldsItsCapcodesUntilAReplacementSupersedesIt) {
    ASSERT_EQ(run_program(write("bench.tbl", 1234, 5000, {})).status, 0);
    const ProgramRun series = run_program(write("bench.tbl", 1234, 5000, {"--count", "2", "--auto-increase", "1"}), "\n");
    EXPECT_EQ(series.status, 1) << series.err;
    const ProgramRun again = run_program(write("bench.tbl", 1234, 5000, {}));
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_NE(again.err.find("capcode 1234 is held on "), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("add --replace"), std::string::npos) << again.err;
    EXPECT_EQ(images_written(*board).size(), 1u) << "refused writes never reach the board";

    const ProgramRun replacing = run_program(write("bench.tbl", 1234, 5000, {"--replace"}));
    ASSERT_EQ(replacing.status, 0) << replacing.err;
    EXPECT_NE(replacing.err.find("is marked superseded: this pager replaces it"), std::string::npos) << replacing.err;
    EXPECT_EQ(images_written(*board).size(), 2u);
    const ProgramRun history = run_program({"ledger", "--csv"});
    ASSERT_EQ(history.status, 0) << history.err;
    EXPECT_NE(history.out.find("1234,1,5000,1,"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find(",superseded,bench.tbl,"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find(",passed,bench.tbl,"), std::string::npos) << history.out;
}

TEST_F(ChannelSeries, ACustomersListIsWrittenInItsOrderAndRefusedWhereItRepeats) {
    const QString list = files.write("order.csv", "capcode1,capcode2,holder\r\n3000,,Ward 3\r\n2990,7000,\"Smith, J.\"\r\n");
    const ProgramRun run = run_program(write("bench.tbl", 1, 2, {"--plan", list, "--series", "order"}), "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(capcodes_written(*board), (std::vector<std::pair<std::int32_t, std::int32_t>>{{3000, 2}, {2990, 7000}}));
    const ProgramRun csv = run_program({"ledger", "--csv", "--series", "order"});
    EXPECT_NE(csv.out.find("\"Smith, J.\",2990,1,7000,1,"), std::string::npos) << csv.out;

    const QString repeats = files.write("repeats.csv", "capcode1,capcode2,holder\n10,,\n11,10,\n");
    const ProgramRun refused = run_program(write("bench.tbl", 1, 2, {"--plan", repeats, "--series", "r"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "pagerprog-cli: line 3 of the list repeats capcode 10 of line 2\n");
    EXPECT_EQ(images_written(*board).size(), 2u);
}

// A fleet re-programmed from a template: each pager read, written with the
// template's settings and its own capcodes, enable flags and password (and
// the fields --keep names), and held on the template's channel in place of
// the ledger's earlier entry of it. A kept capcode another pager holds on
// the new channel refuses that pager before anything is written into it.
TEST_F(ChannelSeries, AnUpdateKeepsEachPagersOwnAndIsRefusedWhereItsCapcodeIsTaken) {
    const auto port = QString::fromStdString(board->port_path());
    // Pager A: 1234 and 5000 on the default channel, password 0102.
    PagerImage a = table_image(1234, 5000);
    for (int i = 0; i < 4; ++i) a[0x04 + i] = static_cast<std::uint8_t>(i % 2 + 1);
    ASSERT_EQ(run_program({"write", "--port", port, files.write_table("a.tbl", a)}).status, 0);

    // Pager B holds 1234 on 931.0125 MHz.
    const QString far = files.write_table("far.tbl", table_image(1234, 6000));
    ASSERT_EQ(run_program({"set", far, "--band", "0", "--frequency", "93101250"}).status, 0);
    board->attach_new_pager();
    ASSERT_EQ(run_program({"write", "--port", port, far}).status, 0);

    // A, attached again, cannot move to B's channel keeping 1234.
    board->set_pager(a);
    const QString to_far = files.write_table("to-far.tbl", Files::image_of(files.read("far.tbl")));
    const std::size_t written_before = images_written(*board).size();
    const ProgramRun refused = run_program({"update", "--port", port, to_far});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("capcode 1234 is held on 931.012500 MHz"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("this pager is not updated"), std::string::npos) << refused.err;
    EXPECT_EQ(images_written(*board).size(), written_before) << "nothing written into A";
    EXPECT_EQ(board->pager(), a);

    // On its own channel: the template's settings with A's capcodes, enable
    // flags and password, and the logo kept by name.
    PagerImage update = table_image(777, 888);
    update[capcode_base(1)] &= 0x7F;  // the template's 2nd capcode is off; A's stays on
    update[0x26] = 0x5A;              // the template's phrase code is written
    for (int i = 0; i < 6; ++i) update[0x2A + i] = 0x77;
    const ProgramRun updated =
        run_program({"update", "--port", port, files.write_table("new.tbl", update), "--keep", "logo"});
    ASSERT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(updated.out, "Read Success!\nWrite Success!\n");
    EXPECT_NE(updated.err.find("is marked superseded by this pager's update"), std::string::npos) << updated.err;
    PagerImage expected = update;
    for (const char* kept : {"capcode1", "capcode1_enable", "capcode2", "capcode2_enable", "capcode3",
                             "capcode3_enable", "capcode4", "capcode4_enable", "password", "logo"})
        copy_field(expected, a, *find_field(kept));
    EXPECT_EQ(expected[0x26], 0x5A);
    EXPECT_EQ(capcode_value(expected, 0), 1234);
    EXPECT_EQ(images_written(*board).back(), expected);
    EXPECT_EQ(board->pager(), expected);

    const std::vector<Dealing> dealt = SqliteLedger(qgetenv("PAGERPROG_RECORDS").toStdString() + "/ledger.sqlite").dealings("");
    ASSERT_EQ(dealt.size(), 3u);
    EXPECT_EQ(dealt[0].state, DealingState::Superseded) << "A's first entry";
    EXPECT_EQ(dealt[1].state, DealingState::Passed) << "B";
    EXPECT_EQ(dealt[2].kind, DealingKind::Update);
    EXPECT_EQ(dealt[2].state, DealingState::Passed);
    EXPECT_EQ(dealt[2].addresses, dealt[0].addresses);
    EXPECT_EQ(dealt[2].channel, dealt[0].channel);

    const ProgramRun unknown = run_program({"update", "--port", port, files.path("new.tbl"), "--keep", "colour"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("--keep: no field is named colour"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace pagerprog::test
