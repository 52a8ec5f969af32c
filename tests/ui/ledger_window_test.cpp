// The ledger window on a real SQLite ledger in a records folder, opened
// through Records > "Capcode Ledger" and driven as the technician does:
// typing in the search box, clicking a column's heading, choosing a series,
// settling a pager left unsettled, saving the CSV file and printing.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTableView>
#include <QTimer>

#include <unistd.h>

#include "form1_fixture.h"
#include "ledger/handover_csv.h"
#include "ledger/qt_records_ledger.h"
#include "ui/ledger_table.h"
#include "ui/window_records.h"

namespace pagerprog::test {
namespace {

// One pager to deal; an empty settled leaves it reserved.
struct Pager {
    const char* series;
    const char* serial;
    std::int32_t capcode;
    std::optional<DealingState> settled;  // nothing: left reserved
};

// Two series, in the order dealt: one pager of ward-b never settled.
const Pager kPagers[] = {
    {"ward-b", "PG73110", 20480, DealingState::Passed}, {"ward-c", "SN-9", 8000, DealingState::Failed},
    {"ward-b", "PG73111", 20481, DealingState::Passed}, {"ward-c", "SN-10", 8001, DealingState::Passed},
    {"ward-b", "PG73112", 20482, std::nullopt},
};

// The window is built on a ledger in a records subfolder of a temporary directory; the CSV chooser
// is replaced, recording each suggested path and returning csv_path, which stays empty until a
// test sets it.
class LedgerWindowTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        ASSERT_TRUE(records_dir.isValid());
        start();
        records = std::make_unique<WindowRecords>(*form, records_folder());
        records->set_csv_path_chooser([this](const std::string& suggested) -> std::optional<std::string> {
            offered.push_back(suggested);
            return csv_path;
        });
    }
    // records was built on *form, so it is destroyed before the form.
    void TearDown() override {
        records.reset();
        form.reset();
    }

    QString records_folder() const { return records_dir.filePath(QStringLiteral("records")); }
    // Each call opens a new ledger on the same folder and hands ownership to the caller.
    std::unique_ptr<CapcodeLedger> ledger() const { return open_records_ledger(records_folder()); }

    // Each pager reserved and settled through the ledger, as a batch does.
    void deal(const std::vector<Pager>& pagers) {
        // One ledger serves the whole batch. Every pager gets its capcode as an enabled first
        // address and 8 as a disabled second, 153212500 Hz at 1200 baud on bench-1, then a settle
        // when one is given; a failed ASSERT returns from deal early.
        const auto kept = ledger();
        for (const Pager& p : pagers) {
            Dealing d;
            d.series = p.series;
            d.serial = p.serial;
            d.capcodes = {p.capcode, std::nullopt};
            d.addresses = {PagerAddress{p.capcode, true}, PagerAddress{8, false}, PagerAddress{0, false},
                           PagerAddress{0, false}};
            d.channel = Channel{153212500, 1200};
            d.station = "bench-1";
            d.port = "/dev/ttyUSB0";
            d.table_file = "ward.tbl";
            d.reserved_at = ledger_time_now();
            const Reservation r = kept->reserve(d, false);
            ASSERT_TRUE(r.reserved) << p.serial;
            if (p.settled) {
                ASSERT_TRUE(kept->settle(r.id, *p.settled));
            }
        }
    }

    // Opens the window through the Records menu and waits until it is shown; on failure a test
    // failure is recorded and null returned.
    LedgerWindow* open_window() {
        form->findChild<QAction*>(QStringLiteral("mnuCapcodeLedger"))->trigger();
        LedgerWindow* window = records->ledger_window();
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }
    // Finds a window part by object name; it dereferences ledger_window, so the window must be
    // open.
    template <typename W>
    W* part(const char* name) {
        W* w = records->ledger_window()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableView* table() { return part<QTableView>("tblPagers"); }

    // The serials the table shows, top to bottom.
    std::vector<std::string> shown_serials() {
        // Reads the view's own model, so the rows come filtered and sorted as shown.
        QAbstractItemModel* shown = table()->model();
        std::vector<std::string> serials;
        for (int row = 0; row < shown->rowCount(); ++row)
            serials.push_back(shown->index(row, static_cast<int>(LedgerColumn::Serial)).data().toString().toStdString());
        return serials;
    }
    // Clicks into the box, then types, adding to whatever it holds.
    void type_search(const QString& typed) {
        QLineEdit* search = part<QLineEdit>("txtSearch");
        QTest::mouseClick(search, Qt::LeftButton);
        type_keys(search, typed);
    }
    // Select all then Backspace, emptying the box as a user would, so the filter sees an edit just
    // like typing.
    void clear_search() {
        QLineEdit* search = part<QLineEdit>("txtSearch");
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Backspace);
    }
    // Clicks the middle of the column's heading, in the header viewport's coordinates.
    void click_heading(LedgerColumn column) {
        QHeaderView* header = table()->horizontalHeader();
        const int section = static_cast<int>(column);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    }
    // Opens the series list and takes the entry at `position` with the arrow keys and Enter.
    void choose_series(int position) {
        // Home first, so position counts from the list's top: 0 is "All series".
        QComboBox* series = part<QComboBox>("cboSeries");
        series->showPopup();
        QAbstractItemView* view = series->view();
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < position; ++i) QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_EQ(series->currentIndex(), position);
    }
    // Finds the serial among the shown rows, scrolls it into view and clicks the centre of its
    // column-1 cell.
    void click_row_of(const std::string& serial) {
        const std::vector<std::string> serials = shown_serials();
        const auto at = std::find(serials.begin(), serials.end(), serial);
        ASSERT_NE(at, serials.end()) << serial;
        const QModelIndex cell = table()->model()->index(static_cast<int>(at - serials.begin()), 1);
        table()->scrollTo(cell);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualRect(cell).center());
    }
    // Reads a fresh ledger over all series; Superseded returns only after a failure has been
    // recorded.
    DealingState state_in_ledger(const std::string& serial) const {
        for (const Dealing& d : ledger()->dealings(""))
            if (d.serial == serial) return d.state;
        ADD_FAILURE() << serial << " is not in the ledger";
        return DealingState::Superseded;
    }

    QTemporaryDir records_dir;
    std::unique_ptr<WindowRecords> records;
    std::optional<std::string> csv_path;
    std::vector<std::string> offered;
};

// The number of pages of the print preview `open` shows, the preview closed
// again without printing; -1 when none opened.
int previewed_pages(const std::function<void()>& open) {
    // A 5 ms poll waits for a print preview to become the active modal window, reads its page
    // count and rejects it; open() blocks in that modal loop, where the poll fires. Stopping the
    // timer first makes it act once; with no preview pages stays -1.
    int pages = -1;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&pages, poll] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview) return;
        poll->stop();
        pages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
        preview->reject();
    });
    poll->start(5);
    open();
    // The poll is deleted before returning, so the lambda's reference to pages never outlives it.
    delete poll;
    return pages;
}

// The next first capcode is one past the highest dealt: ward-b's 20482 gives 20483, ward-c's 8001
// gives 8002; PG73112, left unsettled, shows "reserved".
TEST_F(LedgerWindowTest, OpensInTheOrderDealtWithEachSeriesTotalsAbove) {
    deal({std::begin(kPagers), std::end(kPagers)});
    LedgerWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Capcode Ledger");
    EXPECT_EQ(shown_serials(), (std::vector<std::string>{"PG73110", "SN-9", "PG73111", "SN-10", "PG73112"}));
    const QString totals = part<QLabel>("lblTotals")->text();
    EXPECT_TRUE(totals.contains("Series ward-b: next 1st capcode 20483; 2 passed, 0 failed, 1 unsettled")) << totals.toStdString();
    EXPECT_TRUE(totals.contains("Series ward-c: next 1st capcode 8002; 1 passed, 1 failed, 0 unsettled")) << totals.toStdString();
    QAbstractItemModel* shown = table()->model();
    const auto cell = [&](int row, LedgerColumn column) {
        return shown->index(row, static_cast<int>(column)).data().toString().toStdString();
    };
    EXPECT_EQ(cell(0, LedgerColumn::Series), "ward-b");
    EXPECT_EQ(cell(0, LedgerColumn::Capcodes), "0020480");
    EXPECT_EQ(cell(0, LedgerColumn::Channel), "153.212500 MHz, 1200 baud");
    EXPECT_EQ(cell(0, LedgerColumn::State), "passed");
    EXPECT_EQ(cell(1, LedgerColumn::State), "failed");
    EXPECT_EQ(cell(4, LedgerColumn::State), "reserved");
    EXPECT_EQ(cell(0, LedgerColumn::Station), "bench-1");
}

// "8" matches every pager, since each capcode has an 8 among its digits; "2048" only ward-b's;
// "99999" nothing. Each case clears the box first.
TEST_F(LedgerWindowTest, SearchFindsASerialOrACapcodeAsItIsTyped) {
    deal({std::begin(kPagers), std::end(kPagers)});
    ASSERT_NE(open_window(), nullptr);
    struct Case {
        const char* typed;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"pg7311", {"PG73110", "PG73111", "PG73112"}},  // a serial, whatever the case
        {"PG73111", {"PG73111"}},
        {"2048", {"PG73110", "PG73111", "PG73112"}},  // a capcode's digits
        {"0008001", {"SN-10"}},                        // in the window's seven-digit form
        {"8", {"PG73110", "SN-9", "PG73111", "SN-10", "PG73112"}},
        {"99999", {}},
    };
    for (const Case& c : cases) {
        clear_search();
        type_search(QString::fromLatin1(c.typed));
        EXPECT_EQ(shown_serials(), c.shown) << c.typed;
    }
    clear_search();
    EXPECT_EQ(shown_serials().size(), 5u);
}

// Serials sort as text, so "SN-10" comes before "SN-9"; a second click reverses. Capcode order
// puts 8000 and 8001 before 20480.
TEST_F(LedgerWindowTest, AHeadingClickedSortsOnItsColumnAndASeriesChosenShowsOnlyIt) {
    deal({std::begin(kPagers), std::end(kPagers)});
    ASSERT_NE(open_window(), nullptr);
    click_heading(LedgerColumn::Serial);
    EXPECT_EQ(shown_serials(), (std::vector<std::string>{"PG73110", "PG73111", "PG73112", "SN-10", "SN-9"}));
    click_heading(LedgerColumn::Serial);
    EXPECT_EQ(shown_serials(), (std::vector<std::string>{"SN-9", "SN-10", "PG73112", "PG73111", "PG73110"}));
    click_heading(LedgerColumn::Capcodes);
    EXPECT_EQ(shown_serials(), (std::vector<std::string>{"SN-9", "SN-10", "PG73110", "PG73111", "PG73112"}));

    // In ward-c, "10" leaves only SN-10; with all series and the search kept, PG73110 joins it,
    // after SN-10 since capcode 8001 sorts before 20480.
    choose_series(2);  // "All series", ward-b, ward-c
    EXPECT_EQ(part<QComboBox>("cboSeries")->currentText(), "ward-c");
    EXPECT_EQ(shown_serials(), (std::vector<std::string>{"SN-9", "SN-10"}));
    const QString totals = part<QLabel>("lblTotals")->text();
    EXPECT_TRUE(totals.contains("Series ward-c:"));
    EXPECT_FALSE(totals.contains("Series ward-b:")) << totals.toStdString();
    type_search("10");
    EXPECT_EQ(shown_serials(), (std::vector<std::string>{"SN-10"}));
    choose_series(0);
    EXPECT_EQ(shown_serials(), (std::vector<std::string>{"SN-10", "PG73110"}));
}

// Only a pager left reserved can be settled; the technician is asked once
// more, and the ledger's row takes the state said.
TEST_F(LedgerWindowTest, APagerLeftReservedIsSettledFromTheWindow) {
    // For each state, a reserved pager and a settled one are dealt in ward-d under serials new to
    // the ledger, which persists between rounds; capcodes 300 and 301 are the unsettled ones.
    for (const DealingState said : {DealingState::Passed, DealingState::Failed}) {
        SCOPED_TRACE(state_word(said));
        const std::string serial = said == DealingState::Passed ? "PG1" : "PG2";
        deal({{"ward-d", serial.c_str(), said == DealingState::Passed ? 300 : 301, std::nullopt},
              {"ward-d", (serial + "-ok").c_str(), said == DealingState::Passed ? 400 : 401, DealingState::Passed}});
        ASSERT_NE(open_window(), nullptr);
        QPushButton* settle = part<QPushButton>(said == DealingState::Passed ? "cmdSettlePassed" : "cmdSettleFailed");
        click_row_of(serial + "-ok");
        EXPECT_FALSE(settle->isEnabled()) << "a settled pager stays as it is";
        click_row_of(serial);
        ASSERT_TRUE(settle->isEnabled());

        // The first answer is no: one question is asked and the ledger keeps the pager reserved;
        // the second answer, yes, settles it and the table shows the state's word.
        sink.questions.clear();
        sink.answers = {false};
        QTest::mouseClick(settle, Qt::LeftButton);
        ASSERT_EQ(sink.questions.size(), 1u);
        EXPECT_TRUE(sink.questions[0].starts_with("Settle capcode " + std::to_string(said == DealingState::Passed ? 300 : 301) +
                                                  " of series ward-d (serial " + serial + "), reserved on bench-1 /dev/ttyUSB0"))
            << sink.questions[0];
        EXPECT_EQ(state_in_ledger(serial), DealingState::Reserved) << "not settled when the answer is no";

        sink.answers = {true};
        QTest::mouseClick(settle, Qt::LeftButton);
        EXPECT_EQ(state_in_ledger(serial), said);
        const std::vector<std::string> serials = shown_serials();
        const auto row = static_cast<int>(std::find(serials.begin(), serials.end(), serial) - serials.begin());
        EXPECT_EQ(table()->model()->index(row, static_cast<int>(LedgerColumn::State)).data().toString().toStdString(),
                  state_word(said));
    }
}

// A pager another program is writing at this moment is that program's to
// settle: the window says where it is being written and asks nothing, until
// that program has gone.
TEST_F(LedgerWindowTest, APagerBeingWrittenIsNotSettledFromTheWindow) {
    // The writer ledger holds the reservation open while the window acts; it runs in this process,
    // so the message names this process's id.
    Dealing d;
    d.series = "ward-e";
    d.serial = "PG5";
    d.capcodes = {500, std::nullopt};
    d.addresses = {PagerAddress{500, true}, {}, {}, {}};
    d.station = "bench-2";
    d.port = "/dev/ttyUSB1";
    d.table_file = "ward.tbl";
    std::unique_ptr<CapcodeLedger> writer = ledger();
    ASSERT_TRUE(writer->reserve(d, false).reserved);
    ASSERT_NE(open_window(), nullptr);
    click_row_of("PG5");
    QPushButton* settle = part<QPushButton>("cmdSettleFailed");

    sink.shown.clear();
    sink.questions.clear();
    sink.answers = {true};
    QTest::mouseClick(settle, Qt::LeftButton);
    EXPECT_TRUE(sink.questions.empty());
    EXPECT_EQ(sink.texts(), std::vector<std::string>{
                                "capcode 500 of series ward-e is not settled by hand: its pager is being written at "
                                "this moment on bench-2 /dev/ttyUSB1 by process " + std::to_string(::getpid()) +
                                ", which settles it after the pager's verify"});
    EXPECT_EQ(state_in_ledger("PG5"), DealingState::Reserved);

    // Once the writer has closed, the window asks once and settles as failed.
    writer.reset();  // the writing program has gone
    sink.shown.clear();
    sink.answers = {true};
    QTest::mouseClick(settle, Qt::LeftButton);
    EXPECT_EQ(sink.questions.size(), 1u);
    EXPECT_TRUE(sink.shown.empty()) << sink.texts().front();
    EXPECT_EQ(state_in_ledger("PG5"), DealingState::Failed);
}

// saved sets the chosen path, clicks Save and reads the file back, or "(not written)"; printed
// joins the CSV lines for a series, "" meaning all.
TEST_F(LedgerWindowTest, SaveAsCsvWritesTheListTheCommandPrints) {
    deal({std::begin(kPagers), std::end(kPagers)});
    ASSERT_NE(open_window(), nullptr);
    const auto saved = [this](const char* name) {
        csv_path = records_dir.filePath(QString::fromLatin1(name)).toStdString();
        QTest::mouseClick(part<QPushButton>("cmdSaveCsv"), Qt::LeftButton);
        QFile file(QString::fromStdString(*csv_path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(not written)");
    };
    const auto printed = [this](const std::string& series) {
        std::string text;
        for (const std::string& line : handover_csv(ledger()->dealings(series))) text += line + "\n";
        return text;
    };
    const std::string all = saved("all.csv");
    EXPECT_EQ(all, printed(""));
    // The first save offers ledger.csv in the records folder.
    EXPECT_EQ(offered, (std::vector<std::string>{records_folder().toStdString() + "/ledger.csv"}));
    EXPECT_TRUE(all.starts_with("serial,holder,capcode1,enabled1,capcode2,enabled2,capcode3,enabled3,capcode4,enabled4,"
                                "frequency_hz,baud,state,series,station,time\n"
                                "PG73110,,20480,1,8,0,0,0,0,0,153212500,1200,passed,ward-b,bench-1,"))
        << all;

    // With ward-b chosen, the search leaves the saved list whole: a header and 3 pagers make 4
    // lines.
    choose_series(1);
    type_search("PG73111");  // the search narrows what is shown, not the list
    const std::string ward_b = saved("ward-b.csv");
    EXPECT_EQ(ward_b, printed("ward-b"));
    EXPECT_EQ(std::count(ward_b.begin(), ward_b.end(), '\n'), 4);

    // A table file named by mistake is left as it was.
    const QString table = records_dir.filePath(QStringLiteral("bench.tbl"));
    // A 78-byte file stands for a table file; saving over it must leave its bytes unchanged and
    // show one message starting with its path.
    QFile tbl(table);
    ASSERT_TRUE(tbl.open(QIODevice::WriteOnly));
    tbl.write(QByteArray(78, '\x26'));
    tbl.close();
    sink.shown.clear();
    EXPECT_EQ(saved("bench.tbl"), std::string(78, '\x26'));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_TRUE(sink.shown[0].text.starts_with(table.toStdString() + ": ")) << sink.shown[0].text;
}

// The labels (three by seven on an A4 sheet) and the hand-over sheet of the
// series chosen, or of the window's table file from the Records menu.
TEST_F(LedgerWindowTest, LabelsAndHandOverSheetOpenInThePrintPreview) {
    // 22 more pagers go into a series named default.tbl, the window's table file.
    std::vector<Pager> many(std::begin(kPagers), std::end(kPagers));
    std::vector<std::string> serials;
    for (int i = 0; i < 22; ++i) serials.push_back("D" + std::to_string(i));
    for (int i = 0; i < 22; ++i) many.push_back({"default.tbl", serials[static_cast<std::size_t>(i)].c_str(), 5000 + i, DealingState::Passed});
    deal(many);
    ASSERT_NE(open_window(), nullptr);

    // Without a series chosen no preview opens, only the message asking for one.
    sink.shown.clear();
    EXPECT_EQ(previewed_pages([&] { QTest::mouseClick(part<QPushButton>("cmdPrintLabels"), Qt::LeftButton); }), -1);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{kChooseSeriesFirst}));
    // The series at position 1 fills one label sheet and one hand-over page.
    choose_series(1);
    EXPECT_EQ(previewed_pages([&] { QTest::mouseClick(part<QPushButton>("cmdPrintLabels"), Qt::LeftButton); }), 1);
    EXPECT_EQ(previewed_pages([&] { QTest::mouseClick(part<QPushButton>("cmdHandOverSheet"), Qt::LeftButton); }), 1);

    // The Records menu entries use the series named after the table file, so 22 labels need two
    // sheets.
    ASSERT_EQ(model().table_path(), file_path("default.tbl"));
    const auto menu = [this](const char* name) { form->findChild<QAction*>(QString::fromLatin1(name))->trigger(); };
    EXPECT_EQ(form->findChild<QAction*>("mnuPrintLabels")->text(), QString::fromUtf8("Print Labels\u2026"));
    EXPECT_EQ(form->findChild<QAction*>("mnuHandOverSheet")->text(), QString::fromUtf8("Hand-Over Sheet\u2026"));
    EXPECT_EQ(previewed_pages([&] { menu("mnuPrintLabels"); }), 2) << "22 labels: a sheet of 21 and one more";
    EXPECT_EQ(previewed_pages([&] { menu("mnuHandOverSheet"); }), 1);
}

TEST_F(LedgerWindowTest, AHundredThousandPagersReachTheViewAScreenfulAtATime) {
    // With 100,000 rows, fewer than 1000 are shown at first and more can be fetched; a search
    // still scans all of them, and filtering on "odd" shows 50,000, after which nothing remains to
    // fetch.
    LedgerTableModel table;
    std::vector<Dealing> dealings(100000);
    for (std::size_t i = 0; i < dealings.size(); ++i) {
        dealings[i].id = static_cast<std::int64_t>(i + 1);
        dealings[i].series = i % 2 ? "odd" : "even";
        dealings[i].serial = "S" + std::to_string(i);
        dealings[i].capcodes = {static_cast<std::int32_t>(i), std::nullopt};
    }
    table.set_dealings(dealings);
    LedgerFilterModel shown(table);
    EXPECT_LT(shown.rowCount(), 1000);
    EXPECT_TRUE(table.canFetchMore({}));
    shown.set_search(QStringLiteral("s99999"));
    EXPECT_EQ(shown.rowCount(), 1) << "a search looks at every row";
    EXPECT_EQ(shown.dealing(shown.index(0, 0)).serial, "S99999");
    shown.set_search({});
    shown.set_series("odd");
    EXPECT_EQ(shown.rowCount(), 50000);
    EXPECT_FALSE(table.canFetchMore({}));
}

}  // namespace
}  // namespace pagerprog::test
