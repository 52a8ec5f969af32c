// The labels and the hand-over sheet from pagers of the ledger, judged by
// poppler's pdftoppm and pdftotext and by zbarimg.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "judged_pdf.h"
#include "labelled_pagers.h"
#include "labels/handover_sheet.h"
#include "labels/label_content.h"
#include "labels/label_layout.h"
#include "labels/label_selection.h"
#include "labels/label_sheets.h"
#include "labels/label_svg.h"
#include "labels/qt_handover_printing.h"
#include "labels/qt_label_printing.h"

namespace pagerprog::labels {
namespace {

using test::expected_barcode;
using test::labelled_pager;

QString saved(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

LabelRun run_of(const std::vector<Dealing>& pagers, const Sheet& sheet, int skipped = 0) {
    std::vector<LabelText> texts;
    for (const Dealing& d : pagers) texts.push_back(label_text(d));
    LabelsLayout laid = lay_out_labels(texts, sheet.label);
    EXPECT_EQ(laid.refusal, "");
    return {sheet, skipped, std::move(laid.drawings)};
}

struct SheetCase {
    const char* name;
    double page_width, page_height;
    int places;
};

TEST(LabelSheets, EachSheetHoldsItsLabelsInsideThePageWithoutOverlap) {
    const SheetCase cases[] = {{"a4-3x7", 210, 297, 21},         {"a4-3x8", 210, 297, 24},
                               {"a4-2x7", 210, 297, 14},         {"letter-3x7", 215.9, 279.4, 21},
                               {"letter-3x8", 215.9, 279.4, 24}, {"letter-2x7", 215.9, 279.4, 14},
                               {"roll-62x29", 62, 29, 1}};
    ASSERT_EQ(known_sheets().size(), std::size(cases));
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = sheet_named(c.name);
        ASSERT_TRUE(sheet);
        EXPECT_DOUBLE_EQ(sheet->page_width, c.page_width);
        EXPECT_DOUBLE_EQ(sheet->page_height, c.page_height);
        EXPECT_EQ(sheet->places(), c.places);
        EXPECT_GE(sheet->column_pitch, sheet->label.width);
        EXPECT_GE(sheet->row_pitch, sheet->label.height);
        const LabelPlace last = place_of(*sheet, c.places - 1, 0);
        EXPECT_EQ(last.page, 0);
        EXPECT_GE(sheet->left, 0);
        EXPECT_GE(sheet->top, 0);
        EXPECT_LE(last.x + sheet->label.width, c.page_width + 1e-9);
        EXPECT_LE(last.y + sheet->label.height, c.page_height + 1e-9);
        EXPECT_EQ(place_of(*sheet, c.places, 0).page, 1) << "the next label starts a page";
    }
    EXPECT_FALSE(sheet_named("a4-4x10"));
    EXPECT_EQ(sheet_names_text(), "a4-3x7, a4-3x8, a4-2x7, letter-3x7, letter-3x8, letter-2x7, roll-62x29");
}

TEST(LabelSheets, StartFiveOnThreeBySevenIsTheSecondRowsMiddleAndTheRestFollow) {
    const Sheet sheet = *sheet_named("a4-3x7");
    const LabelPlace first = place_of(sheet, 0, 4);
    EXPECT_EQ(first.page, 0);
    EXPECT_DOUBLE_EQ(first.x, sheet.left + sheet.column_pitch);
    EXPECT_DOUBLE_EQ(first.y, sheet.top + sheet.row_pitch);
    EXPECT_EQ(place_of(sheet, 16, 4).page, 0) << "17 labels fill the used sheet";
    const LabelPlace next = place_of(sheet, 17, 4);
    EXPECT_EQ(next.page, 1);
    EXPECT_DOUBLE_EQ(next.x, sheet.left);
    EXPECT_DOUBLE_EQ(next.y, sheet.top);
    EXPECT_EQ(pages_for(sheet, 17, 4), 1);
    EXPECT_EQ(pages_for(sheet, 18, 4), 2);
}

TEST(LabelSheets, SizesAreWidthByHeightInMillimetres) {
    struct Case {
        const char* text;
        std::optional<std::pair<double, double>> size;
    };
    const Case cases[] = {{"62x29", std::pair{62.0, 29.0}}, {"62.5X29", std::pair{62.5, 29.0}},
                          {"62", std::nullopt},             {"x29", std::nullopt},
                          {"62x", std::nullopt},            {"0x29", std::nullopt},
                          {"-62x29", std::nullopt},         {"62x29mm", std::nullopt},
                          {"62x29x3", std::nullopt},        {"5000x29", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto size = parse_size(c.text);
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (size) {
            EXPECT_EQ(std::pair(size->width, size->height), *c.size);
        }
    }
    const Sheet roll = roll_of({50, 30});
    EXPECT_TRUE(roll.is_roll());
    EXPECT_DOUBLE_EQ(roll.page_width, 50);
    EXPECT_DOUBLE_EQ(roll.page_height, 30);
}

TEST(LabelContent, SaysTheEnabledCapcodesInSevenDigitsAndTheChannel) {
    Dealing d = labelled_pager("SN-1", 1234, DealingState::Passed, "Ward 4");
    const LabelText text = label_text(d);
    EXPECT_EQ(text.capcodes, (std::vector<std::string>{"0001234", "0009999"})) << "the 3rd is not enabled";
    EXPECT_EQ(text.serial, "SN SN-1");
    EXPECT_EQ(text.holder, "Ward 4");
    EXPECT_EQ(text.frequency, "153.2125 MHz");
    EXPECT_EQ(text.baud, "1200 baud");
    EXPECT_EQ(text.barcode, "CAPCODES 0001234 0009999 SERIAL SN-1");

    const std::pair<std::int64_t, const char*> frequencies[] = {
        {929000000, "929.000 MHz"}, {150006250, "150.00625 MHz"}, {35100000, "35.100 MHz"}, {466075000, "466.075 MHz"}};
    for (const auto& [hz, shown] : frequencies) {
        d.channel = Channel{hz, 512};
        EXPECT_EQ(frequency_text(d), shown);
    }

    // A pager dealt before the ledger kept its four capcodes and its channel.
    Dealing old;
    old.capcodes = {2000, 7};
    old.serial = "OLD";
    EXPECT_EQ(enabled_capcodes(old), (std::vector<std::string>{"0002000", "0000007"}));
    EXPECT_EQ(frequency_text(old), "");
    EXPECT_EQ(baud_text(old), "");
    EXPECT_EQ(barcode_text(old), "CAPCODES 0002000 0000007 SERIAL OLD");
}

TEST(LabelLayout, ALongHolderIsShortenedWithAnEllipsisAndTheRestStandsWhole) {
    const std::string holder = "Saint Bartholomew's Hospital, Cardiac Surgery Ward, night shift";
    const auto laid = lay_out_label(label_text(labelled_pager("SN-77", 1234, DealingState::Passed, holder)),
                                    sheet_named("a4-3x7")->label);
    ASSERT_TRUE(laid.drawing) << laid.refusal;
    const std::vector<TextLine>& lines = laid.drawing->lines;
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(lines[0].text.ends_with("\xE2\x80\xA6")) << lines[0].text;
    EXPECT_TRUE(holder.starts_with(lines[0].text.substr(0, lines[0].text.size() - 3)));
    EXPECT_GT(lines[0].text.size(), 6u) << "as much of the name as fits";
    const std::vector<std::string> rest = {"SN SN-77", "0001234", "0009999", "153.2125 MHz", "1200 baud"};
    for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(lines[i + 1].text, rest[i]);
    // Every line ends inside the label, measured in the font's fixed advance.
    for (const TextLine& line : lines) {
        std::size_t characters = 0;
        for (const char c : line.text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_LE(line.x + characters * kCharacterAdvance * laid.drawing->font_size, 63.5 + 1e-9) << line.text;
        EXPECT_LE(line.baseline, 38.1);
    }
    const LabelDrawing& d = *laid.drawing;
    EXPECT_LE(d.qr_x + d.qr.side() * d.module, lines[0].x) << "the code stands left of the text";
}

TEST(LabelLayout, ALabelTooSmallSaysTheSmallestSizeThatFitsAndThatSizeFits) {
    const LabelText text = label_text(labelled_pager("SN-77", 1234, DealingState::Passed));
    const LabelSize smallest = smallest_label(text);
    const auto refused = lay_out_labels({text}, {20, 10});
    EXPECT_TRUE(refused.drawings.empty());
    EXPECT_EQ(refused.refusal, "a 20x10 mm label is too small for its barcode and text: the smallest that fits is " +
                                   size_text(smallest));
    EXPECT_EQ(lay_out_labels({text}, smallest).drawings.size(), 1u);
    EXPECT_FALSE(lay_out_label(text, {smallest.width - 0.2, smallest.height}).drawing);
    EXPECT_FALSE(lay_out_label(text, {smallest.width, smallest.height - 0.2}).drawing);
}

TEST(LabelSelection, OnlyPassedPagersOfTheSeriesTimeAndSerialsAsked) {
    std::vector<Dealing> all = {labelled_pager("A", 1000, DealingState::Passed),
                                labelled_pager("B", 1001, DealingState::Failed),
                                labelled_pager("C", 1002, DealingState::Superseded),
                                labelled_pager("D", 1003, DealingState::Reserved),
                                labelled_pager("E", 1004, DealingState::Passed),
                                labelled_pager("F", 1005, DealingState::Passed)};
    all[4].series = "other";
    all[5].reserved_at = "2026-03-05T08:00:00Z";
    const auto serials = [](const std::vector<Dealing>& pagers) {
        std::string text;
        for (const Dealing& d : pagers) text += d.serial;
        return text;
    };
    EXPECT_EQ(serials(pagers_to_label(all, {})), "AEF");
    EXPECT_EQ(serials(pagers_to_label(all, {"order-17", "", {}, std::nullopt})), "AF");
    EXPECT_EQ(serials(pagers_to_label(all, {"", "2026-03-05", {}, std::nullopt})), "F");
    EXPECT_EQ(serials(pagers_to_label(all, {"", "2026-03-05T08:01", {}, std::nullopt})), "");
    EXPECT_EQ(serials(pagers_to_label(all, {"", "", {"E", "B"}, std::nullopt})), "E");
    EXPECT_EQ(serials_not_found(pagers_to_label(all, {"", "", {"E", "B"}, std::nullopt}), {"", "", {"E", "B"}, std::nullopt}),
              std::vector<std::string>{"B"});
    // From a customer's list: the pagers dealt from it, known by their listed capcodes.
    all[5].kind = DealingKind::List;
    all[0].kind = DealingKind::List;
    const std::vector<ListedPager> plan = {{1005, std::nullopt, "F's holder", 2}, {1001, std::nullopt, "", 3}};
    EXPECT_EQ(serials(pagers_to_label(all, {"", "", {}, plan})), "F");
    EXPECT_EQ(serials(pagers_to_label(all, {"", "", {}, std::vector<ListedPager>{{1000, 5, "", 2}}})), "")
        << "the listed 2nd capcode must be the pager's too";
    for (const char* time : {"2026-03-05", "2026-03-05T08", "2026-03-05T08:01", "2026-03-05T08:01:59"})
        EXPECT_TRUE(is_ledger_time(time)) << time;
    for (const char* time : {"", "2026-3-5", "yesterday", "2026-03-05 08:01", "2026-03-05T8", "2026-03-05T08:01:59Z"})
        EXPECT_FALSE(is_ledger_time(time)) << time;
}

// Passed, failed and superseded pagers: only the passed ones get a label.
std::vector<Dealing> bench_batch() {
    std::vector<Dealing> batch;
    for (int i = 0; i < 9; ++i) {
        const DealingState state = i == 3 ? DealingState::Failed : i == 6 ? DealingState::Superseded : DealingState::Passed;
        batch.push_back(labelled_pager("SN-" + std::to_string(500 + i), 1000 + i, state, "Holder " + std::to_string(i)));
    }
    return batch;
}

TEST(LabelPdf, ZbarimgFindsEveryPassedPagersCodeAndNothingElse) {
    QTemporaryDir dir;
    std::vector<std::string> expected;
    for (const Dealing& d : bench_batch())
        if (d.state == DealingState::Passed) expected.push_back(expected_barcode(d.serial, *d.capcodes[0]));
    for (const char* name : {"a4-3x7", "letter-3x8", "a4-2x7", "roll-62x29"}) {
        SCOPED_TRACE(name);
        const QString pdf = saved(dir, "labels.pdf", labels_pdf(run_of(pagers_to_label(bench_batch(), {}), *sheet_named(name))));
        QTemporaryDir pictures;
        EXPECT_EQ(test::decoded_barcodes(test::pages_as_pictures(pdf, pictures.path())), expected);
        EXPECT_EQ(test::pdf_pages(pdf), std::string(name) == "roll-62x29" ? 7 : 1);
    }
}

// The darkest marks of a page picture: the box around every pixel that is not white.
QRect inked_box(const QString& picture) {
    const QImage image(picture);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(LabelPdf, StartFivePutsTheFirstLabelInTheFifthPlace) {
    QTemporaryDir dir;
    const Sheet sheet = *sheet_named("a4-3x7");
    const QString pdf = saved(dir, "start.pdf", labels_pdf(run_of({labelled_pager("SN-1", 1000, DealingState::Passed)}, sheet, 4)));
    const QStringList pictures = test::pages_as_pictures(pdf, dir.path(), 100);
    ASSERT_EQ(pictures.size(), 1);
    const double px_per_mm = 100 / 25.4;
    // The fifth place: the second row's middle label.
    const QRectF fifth((sheet.left + sheet.column_pitch) * px_per_mm, (sheet.top + sheet.row_pitch) * px_per_mm,
                       sheet.label.width * px_per_mm, sheet.label.height * px_per_mm);
    const QRect inked = inked_box(pictures[0]);
    ASSERT_FALSE(inked.isEmpty());
    EXPECT_TRUE(fifth.adjusted(-1, -1, 1, 1).contains(QRectF(inked))) << inked.x() << "," << inked.y();
    EXPECT_GT(inked.width(), fifth.width() / 2) << "the label fills its place";
}

TEST(LabelPictures, APngOfEachLabelDecodesAndItsSvgHoldsTheSameText) {
    QTemporaryDir dir;
    const LabelRun run = run_of({labelled_pager("SN-9", 2001, DealingState::Passed, "Q&A <desk>")}, *sheet_named("roll-62x29"));
    const QString png = saved(dir, "label.png", label_png(run.labels[0]));
    EXPECT_EQ(test::decoded_barcodes({png}), std::vector<std::string>{expected_barcode("SN-9", 2001)});
    EXPECT_EQ(QImage(png).size(), QSize(732, 343)) << "62x29 mm at 300 dpi";
    const std::string svg = label_svg(run.labels[0]);
    EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "width=\"62mm\" height=\"29mm\" viewBox=\"0 0 62 29\">"));
    for (const char* line : {">Q&amp;A &lt;desk&gt;</text>", ">SN SN-9</text>", ">0002001</text>", ">0009999</text>",
                             ">153.2125 MHz</text>", ">1200 baud</text>"})
        EXPECT_NE(svg.find(line), std::string::npos) << line;
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

TEST(HandoverSheet, PagesBreakWhereTheNextRowNoLongerFits) {
    EXPECT_EQ(page_starts({}, 10, 20), std::vector<std::size_t>{0});
    EXPECT_EQ(page_starts({4, 4, 4}, 10, 20), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(page_starts({4, 4, 4, 4, 4, 4, 4, 4}, 10, 12), (std::vector<std::size_t>{0, 2, 5}));
    EXPECT_EQ(page_starts({30, 2}, 10, 20), (std::vector<std::size_t>{0, 1})) << "a row taller than a page stands alone";
}

TEST(HandoverSheet, PdftotextReadsEveryCapcodeSerialAndHolderTheTotalsAndThePageNumbers) {
    std::vector<Dealing> dealings = bench_batch();
    dealings[0].holder = "Saint Bartholomew's Hospital Cardiac Surgery Ward night shift";
    Dealing unsettled = labelled_pager("SN-999", 1999, DealingState::Reserved);
    dealings.push_back(unsettled);
    for (int i = 0; i < 120; ++i)
        dealings.push_back(labelled_pager("BULK-" + std::to_string(i), 3000 + i, DealingState::Passed));
    const HandoverSheet sheet = handover_sheet("order-17", dealings);
    EXPECT_EQ(sheet.totals, "127 passed, 1 failed, 1 unsettled");
    ASSERT_EQ(sheet.unsettled.size(), 1u);
    EXPECT_EQ(sheet.unsettled[0], "Unsettled: capcodes 0001999 0009999, serial SN-999, on bench-2 /dev/ttyUSB0 since "
                                  "2026-03-02T10:00:00Z");
    EXPECT_EQ(sheet.rows[0], (HandoverRow{"SN-500", dealings[0].holder, "0001000 0009999", "153.2125 MHz", "1200",
                                          "2026-03-02", "bench-2"}));

    QTemporaryDir dir;
    const QString pdf = saved(dir, "order.pdf", handover_pdf(sheet));
    const std::string text = test::pdf_text(pdf);
    const int pages = test::pdf_pages(pdf);
    EXPECT_GE(pages, 3);
    for (const Dealing& d : dealings) {
        if (d.state != DealingState::Passed) continue;
        EXPECT_NE(text.find(d.serial), std::string::npos) << d.serial;
        char capcode[16];
        std::snprintf(capcode, sizeof capcode, "%07d", static_cast<int>(*d.capcodes[0]));
        EXPECT_NE(text.find(capcode), std::string::npos) << capcode;
    }
    EXPECT_EQ(text.find("SN-503"), std::string::npos) << "the failed pager is not handed over";
    EXPECT_EQ(text.find("SN-506"), std::string::npos) << "nor the superseded one";
    for (const char* word : {"Saint", "Bartholomew", "Hospital", "Cardiac", "Surgery", "Ward", "night", "shift"})
        EXPECT_NE(text.find(word), std::string::npos) << "the holder stands whole: " << word;
    for (const std::string& line : {sheet.title, sheet.totals, std::string("SN-999"), std::string("0001999")})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    for (int page = 1; page <= pages; ++page) {
        const std::string number = "Page " + std::to_string(page) + " of " + std::to_string(pages);
        EXPECT_NE(text.find(number), std::string::npos) << number;
    }
}

}  // namespace
}  // namespace pagerprog::labels
