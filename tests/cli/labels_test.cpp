// `labels` and `handover` read from a real ledger, their files judged by
// pdftoppm, zbarimg and pdftotext; and the one clear message of each bad input.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_test_support.h"
#include "judged_pdf.h"
#include "labelled_pagers.h"
#include "ledger/ledger_store.h"

namespace pagerprog::test {
namespace {

// A records folder whose ledger holds a batch as a bench leaves it: passed
// pagers, a failed one, and one superseded by the pager that replaced it.
class LabelledLedger : public ::testing::Test {
protected:
    // Each helper dealing is reserved and then settled, so it leaves the ledger in the given
    // state; an ASSERT inside the lambda only returns from the lambda, so SetUp carries on after a
    // failed reservation with the failure already recorded.
    void SetUp() override {
        ASSERT_TRUE(records_.isValid());
        const auto ledger = open_ledger(folder(), folder());
        const auto deal = [&](Dealing d, DealingState state, bool supersede = false) {
            const Reservation r = ledger->reserve(d, supersede);
            ASSERT_TRUE(r.reserved) << d.serial;
            ASSERT_TRUE(ledger->settle(r.id, state));
        };
        // Five pagers SN-100 to SN-104 on capcodes 1000 to 1004, Ward 0 to Ward 4; only i == 2
        // (SN-102) is settled as Failed, the rest as Passed.
        for (int i = 0; i < 5; ++i)
            deal(labelled_pager("SN-" + std::to_string(100 + i), 1000 + i, DealingState::Reserved, "Ward " + std::to_string(i)),
                 i == 2 ? DealingState::Failed : DealingState::Passed);
        // SN-103 was lost; SN-900 took its capcode, and SN-103 no longer holds it.
        deal(labelled_pager("SN-900", 1003, DealingState::Reserved, "Ward 3"), DealingState::Passed, true);
        // OT-1 is moved out of the first batch's series, so it is reached only when asked for by
        // serial.
        Dealing other = labelled_pager("OT-1", 7000, DealingState::Reserved);
        other.series = "other";
        // The second address is switched on, which is why OT-1's barcode carries a second capcode
        // beside 0007000.
        other.addresses[1] = {kGroupCapcode + 1, true};
        deal(other, DealingState::Passed);
        // The lambda took OT-1 by value, so `other` still holds OT-1's fields and is reused; it is
        // reserved directly and never settled, so it stays unsettled.
        other.series = "unsettled";  // reserved only, on a channel of its own
        other.channel = Channel{152000000, 1200};
        other.serial = "OT-2";
        // The capcode list and the first address are set together so the two stay the same pager
        // number.
        other.capcodes[0] = other.addresses[0].capcode = 7001;
        ASSERT_TRUE(ledger->reserve(other, false).reserved);
    }

    // The one temporary folder serves as the records folder both for the ledger opened here and,
    // through with_records, for every program run.
    std::string folder() const { return records_.path().toStdString(); }
    // Each command line gets --records appended, so the program reads the ledger filled in SetUp.
    QStringList with_records(QStringList arguments) const { return arguments << "--records" << records_.path(); }

    QTemporaryDir records_;
    Files files_;
};

// Standard error less Qt's note that the session has no runtime folder
// (a console without a desktop session), which the drawing commands' fonts
// bring with them.
std::string said(const ProgramRun& run) {
    // Only complete lines, those ending in '\n', are examined; each is kept unless it begins with
    // the 15 characters "QStandardPaths:".
    std::string kept;
    std::size_t start = 0;
    for (std::size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1)
        if (run.err.compare(start, 15, "QStandardPaths:") != 0) kept += run.err.substr(start, end + 1 - start);
    return kept;
}

// The barcodes of the passed, unsuperseded pagers of the batch: SN-102 failed and SN-103 was
// superseded, while SN-900 carries the capcode 1003 it took over.
std::vector<std::string> order_barcodes() {
    std::vector<std::string> codes = {expected_barcode("SN-100", 1000), expected_barcode("SN-101", 1001),
                                      expected_barcode("SN-104", 1004), expected_barcode("SN-900", 1003)};
    // EXPECT_EQ on vectors compares element by element in order, so the expected codes are put in
    // sorted order.
    std::sort(codes.begin(), codes.end());
    return codes;
}

TEST_F(LabelledLedger, EveryPassedPagerOfTheSeriesHasALabelThatZbarimgReadsAndNoOtherHasOne) {
    const QString pdf = files_.path("labels.pdf");
    const ProgramRun run = run_program(with_records({"labels", "--series", "order-17", "-o", pdf}));
    ASSERT_EQ(run.status, 0) << run.err;
    // With no --sheet the labels go on a4-3x7 sheets; 4 labels fit in its 21 places, hence 1
    // sheet.
    EXPECT_EQ(run.out, "4 labels on 1 sheets of a4-3x7: " + pdf.toStdString() + "\n");
    QTemporaryDir pictures;
    EXPECT_EQ(decoded_barcodes(pages_as_pictures(pdf, pictures.path())), order_barcodes());
    EXPECT_EQ(pdf_pages(pdf), 1);
    const std::string text = pdf_text(pdf);
    for (const char* shown : {"SN SN-100", "0001000", "0009999", "Ward 0", "153.2125 MHz", "1200 baud", "SN SN-900"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    // The serials of the failed and of the superseded pager must appear nowhere in the PDF's text.
    EXPECT_EQ(text.find("SN-102"), std::string::npos) << "failed";
    EXPECT_EQ(text.find("SN-103"), std::string::npos) << "superseded";
}

TEST_F(LabelledLedger, SerialsFromAndSheetsChooseTheLabels) {
    const QString pdf = files_.path("some.pdf");
    // Repeated --serial options are combined, and OT-1 is found even though it is outside the
    // first batch's series.
    ProgramRun run = run_program(with_records({"labels", "--serial", "SN-104", "--serial", "OT-1", "--sheet", "roll-62x29", "-o", pdf}));
    ASSERT_EQ(run.status, 0) << run.err;
    QTemporaryDir pictures;
    std::vector<std::string> expected = {expected_barcode("SN-104", 1004),
                                         "CAPCODES 0007000 0010000 SERIAL OT-1"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(decoded_barcodes(pages_as_pictures(pdf, pictures.path())), expected);
    // Two labels on roll-62x29 give two pages, one per label.
    EXPECT_EQ(pdf_pages(pdf), 2) << "a roll: one label a page";

    // The same output path is reused; a date with no dealing after it selects nothing and exits
    // with status 1.
    run = run_program(with_records({"labels", "--from", "2099-01-01", "-o", pdf}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(said(run), "pagerprog-cli: no passed pager in the ledger from 2099-01-01: no label to make\n");
}

TEST_F(LabelledLedger, AFolderGetsAPngAndAnSvgForEachLabel) {
    // The trailing "/" makes -o a folder, and --size sets a roll label size instead of a sheet.
    const QString folder = files_.path("printer") + "/";
    const ProgramRun run = run_program(with_records({"labels", "--series", "order-17", "--size", "62x29", "-o", folder}));
    ASSERT_EQ(run.status, 0) << run.err;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    // Files are numbered 001 to 004 in label order, each with its serial, and each label gets a
    // PNG and an SVG.
    EXPECT_EQ(names, (QStringList{"label-001-SN-100.png", "label-001-SN-100.svg", "label-002-SN-101.png",
                                  "label-002-SN-101.svg", "label-003-SN-104.png", "label-003-SN-104.svg",
                                  "label-004-SN-900.png", "label-004-SN-900.svg"}));
    QStringList pngs;
    for (const QString& name : names)
        if (name.endsWith(".png")) pngs << folder + name;
    EXPECT_EQ(decoded_barcodes(pngs), order_barcodes());
    QFile svg(folder + "label-004-SN-900.svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray bytes = svg.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml")) << bytes.left(40).toStdString();
    EXPECT_TRUE(bytes.contains(">SN SN-900</text>"));
}

TEST_F(LabelledLedger, TheLabelsOfACustomersListAreThoseDealtFromIt) {
    const auto ledger = open_ledger(folder(), folder());
    // Two pagers are dealt from a customer list, on their own channel, and are passed.
    for (const auto& [capcode, serial] : {std::pair{5000, "L-1"}, std::pair{5001, "L-2"}}) {
        Dealing d = labelled_pager(serial, capcode, DealingState::Reserved, "Listed");
        d.kind = DealingKind::List;
        // The series holds the list's file name, as a dealing from a list would have.
        d.series = "list.csv";
        d.channel = Channel{157000000, 512};
        const Reservation r = ledger->reserve(d, false);
        ASSERT_TRUE(r.reserved);
        ASSERT_TRUE(ledger->settle(r.id, DealingState::Passed));
    }
    // The plan names 5001, which was dealt, and 6000, which was not; 5000 was dealt but is not
    // named, so only L-2 should get a label.
    const QString plan = files_.write("list.csv", "capcode1,capcode2,holder\n5001,,Listed\n6000,,Not dealt\n");
    const QString pdf = files_.path("plan.pdf");
    const ProgramRun run = run_program(with_records({"labels", "--plan", plan, "-o", pdf}));
    ASSERT_EQ(run.status, 0) << run.err;
    QTemporaryDir pictures;
    EXPECT_EQ(decoded_barcodes(pages_as_pictures(pdf, pictures.path())),
              std::vector<std::string>{expected_barcode("L-2", 5001)});
}

TEST_F(LabelledLedger, StartFiveOnAHalfUsedSheetLeavesTheFirstFourPlacesBlank) {
    const QString pdf = files_.path("start.pdf");
    // On the default a4-3x7 sheet, places 1 to 3 fill the first row and 4 to 6 the second, so
    // place 5 is the second row's middle.
    ASSERT_EQ(run_program(with_records({"labels", "--serial", "SN-100", "--start", "5", "-o", pdf})).status, 0);
    // Poppler's text boxes: the label's first line stands in the fifth place,
    // the second row's middle (63.5 x 38.1 mm labels, 2.5 mm apart, centred on A4).
    const ToolRun boxes = run_tool("pdftotext", {"-bbox", pdf, "-"});
    const std::size_t word = boxes.out.find(">SN-100<");
    ASSERT_NE(word, std::string::npos) << boxes.out;
    const std::size_t at = boxes.out.rfind("xMin=\"", word);
    // pdftotext gives points; times 25.4 / 72 turns them into millimetres.
    const double x_mm = std::stod(boxes.out.substr(at + 6)) * 25.4 / 72;
    const double y_mm = std::stod(boxes.out.substr(boxes.out.find("yMin=\"", at) + 6)) * 25.4 / 72;
    // left = (210 - 190.5 - 5) / 2 = 7.25 mm, top = (297 - 266.7) / 2 = 15.15 mm; column 2 starts
    // 63.5 + 2.5 = 66 mm further right, and row 2 spans top + 38.1 to top + 76.2.
    const double left = (210 - 3 * 63.5 - 2 * 2.5) / 2, top = (297 - 7 * 38.1) / 2;
    EXPECT_GT(x_mm, left + 66.0);
    EXPECT_LT(x_mm, left + 66.0 + 63.5);
    EXPECT_GT(y_mm, top + 38.1);
    EXPECT_LT(y_mm, top + 2 * 38.1);
}

TEST_F(LabelledLedger, TheHandOverSheetHoldsEveryCapcodeAndSerialOfTheSeries) {
    const QString pdf = files_.path("order.pdf");
    const ProgramRun run = run_program(with_records({"handover", "--series", "order-17", "-o", pdf}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hand-over sheet of series order-17, 4 pagers: " + pdf.toStdString() + "\n");
    const std::string text = pdf_text(pdf);
    // Every capcode is printed in seven digits, SN-900 with 0001003. SN-103 was passed but
    // superseded, so the tally counts only four passed pagers.
    for (const char* shown : {"SN-100", "SN-101", "SN-104", "SN-900", "0001000", "0001001", "0001004", "0001003",
                              "0009999", "Ward 0", "153.2125 MHz", "4 passed, 1 failed, 0 unsettled", "Page 1 of 1"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    EXPECT_EQ(text.find("SN-102"), std::string::npos);

    // A series whose only dealing is reserved, never settled, has nothing to hand over and exits
    // with status 1.
    const ProgramRun unsettled = run_program(with_records({"handover", "--series", "unsettled", "-o", pdf}));
    EXPECT_EQ(unsettled.status, 1);
    EXPECT_EQ(said(unsettled), "pagerprog-cli: series unsettled has no passed pager: no hand-over sheet to make\n");
}

// In these cases status 2 marks a wrong command line, 1 a request with nothing to make or a label
// size that cannot fit, and 3 an output path that cannot be written.
struct Refusal {
    QStringList arguments;
    int status;
    // Compared as a prefix after "pagerprog-cli: ", so the size case checks only the words before
    // the smallest size.
    std::string message;  // the first line on standard error
};

TEST_F(LabelledLedger, EachBadInputGetsOneClearMessageAndWritesNothing) {
    const QString pdf = files_.path("out.pdf");
    // A file that is not a PDF, used as a handover output that must be refused and left as it is.
    const QString table = files_.write("bench.tbl", QByteArray(78, '\x11'));
    // A FIFO and a folder as -o targets; the folder has no trailing "/", so it is taken as a file
    // name and refused.
    ASSERT_EQ(mkfifo(files_.std_path("fifo").c_str(), 0600), 0);
    QDir().mkpath(files_.path("folder"));
    const Refusal cases[] = {
        {{"labels", "--sheet", "a5-9x9", "-o", pdf}, 2,
         "unknown sheet a5-9x9: the sheets are a4-3x7, a4-3x8, a4-2x7, letter-3x7, letter-3x8, letter-2x7, roll-62x29"},
        {{"labels", "--size", "20x10", "-o", pdf}, 1,
         "a 20x10 mm label is too small for its barcode and text: the smallest that fits is "},
        {{"labels", "--size", "62", "-o", pdf}, 2, "--size takes the label's width and height in millimetres, for example 62x29"},
        {{"labels", "--sheet", "a4-3x7", "--size", "62x29", "-o", pdf}, 2, "give --sheet or --size, not both"},
        {{"labels", "--start", "22", "-o", pdf}, 2, "--start takes a place on the sheet, 1 to 21"},
        {{"labels", "--size", "62x29", "--start", "2", "-o", pdf}, 2,
         "--start is for sheets of labels: a roll has one label a page"},
        {{"labels", "--from", "last week", "-o", pdf}, 2,
         "--from takes a day (2024-05-01) or a time in UTC (2024-05-01T10:30)"},
        {{"labels", "--series", "nothing-here", "-o", pdf}, 1,
         "no passed pager in series nothing-here: no label to make"},
        {{"labels", "--serial", "SN-102", "-o", pdf}, 1, "no passed pager with serial SN-102 in the ledger"},
        {{"labels", "--series", "order-17"}, 2, "labels needs -o FILE.pdf or -o FOLDER/"},
        {{"handover", "-o", pdf}, 2, "handover needs --series NAME"},
        {{"labels", "-o", files_.path("folder")}, 3, files_.std_path("folder") + ": is a directory"},
        {{"labels", "-o", files_.path("fifo")}, 3, files_.std_path("fifo") + ": is a FIFO"},
        {{"handover", "--series", "order-17", "-o", table}, 3,
         table.toStdString() + ": holds something other than a PDF file: it is not replaced"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = run_program(with_records(c.arguments));
        EXPECT_EQ(run.status, c.status);
        // rfind with position 0 matches only at the start of the filtered standard error.
        EXPECT_EQ(said(run).rfind("pagerprog-cli: " + c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        // No case may create the PDF path, not even the runs that fail on other outputs.
        EXPECT_FALSE(QFile::exists(pdf));
    }
    QFile kept(table);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(78, '\x11')) << "the table file is untouched";
}

}  // namespace
}  // namespace pagerprog::test
