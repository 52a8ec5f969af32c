// Test ▸ "Test Page..." as the technician uses it: the menu opens the dialog
// on the window's image; ticks, typing and clicks decide what is paged; the
// saved file is judged by multimon-ng; the page goes into the production log.

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include "form1_fixture.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "multimon.h"
#include "records/log_reader.h"
#include "records/qt_records.h"
#include "ui/test_page_dialog.h"

namespace pagerprog::test {
namespace {

// The default image (capcode 1 = 1234567 enabled, 1200 bit/s) with capcode 3
// = 8 enabled too and the polarity "Invert".
PagerImage bench_image() {
    PagerImage image = default_image();
    store_capcode(image, 2, 8);
    image.set_bits(capcode_base(2), 7, 1, 1);
    image.set_bits(0x1E, 7, 1, 1);
    return image;
}

class TestPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    void open(const PagerImage& image, const std::string& table = {}) {
        dialog_ = std::make_unique<TestPageDialog>(
            image, table, path("own files"), folder_.filePath("records"), sink_,
            [this](const std::string& suggested) {
                suggested_.push_back(suggested);
                return answer_;
            },
            &sound_);
        dialog_->show();
    }
    template <typename W>
    W* get(const char* name) {
        W* w = dialog_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* button) { QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton); }
    void untick(const char* box) {
        QCheckBox* b = get<QCheckBox>(box);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        ASSERT_FALSE(b->isChecked());
    }
    void retype_message(const QString& typed) {
        QLineEdit* message = get<QLineEdit>("txtMessage");
        message->selectAll();
        QTest::keyClick(message, Qt::Key_Delete);
        QTest::keyClicks(message, typed);
    }
    std::string path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)).toStdString(); }
    LogReading log() const { return read_log_file(path("records/log.csv")); }

    QTemporaryDir folder_;
    RecordingSink sink_;
    RecordingSound sound_;
    std::optional<std::string> answer_;
    std::vector<std::string> suggested_;
    std::unique_ptr<TestPageDialog> dialog_;
};

TEST_F(TestPage, ShowsTheEnabledCapcodesTickedAndTheImagesBaudRateAndPolarity) {
    open(bench_image());
    EXPECT_EQ(get<QCheckBox>("chkPage(0)")->text(), "1st Capcode 1234567");
    EXPECT_TRUE(get<QCheckBox>("chkPage(0)")->isChecked());
    EXPECT_EQ(get<QCheckBox>("chkPage(2)")->text(), "3rd Capcode 0000008");
    EXPECT_TRUE(get<QCheckBox>("chkPage(2)")->isChecked());
    EXPECT_EQ(dialog_->findChild<QCheckBox*>("chkPage(1)"), nullptr);  // not enabled
    EXPECT_EQ(get<QLineEdit>("txtMessage")->text(), "1234567");
    EXPECT_EQ(get<QLabel>("lbl_baud_rate")->text(), "1200 bps");
    EXPECT_EQ(get<QLabel>("lbl_pager_signal_polarity")->text(), "Invert");
}

TEST_F(TestPage, SaveWritesWhatIsTickedAndTypedForMultimonAndLogsIt) {
    open(bench_image(), path("bench.tbl"));
    untick("chkPage(0)");
    retype_message("12u-[");
    EXPECT_EQ(get<QLineEdit>("txtMessage")->text(), "12U-[");
    answer_ = path("page.wav");
    click("cmdSave");

    ASSERT_EQ(suggested_, std::vector<std::string>{path("bench_page.wav")});  // beside the table file
    EXPECT_TRUE(sink_.shown.empty()) << sink_.texts().front();
    EXPECT_EQ(multimon_decode(*answer_, 1200, true), std::vector<std::string>{multimon_line(1200, 8, 0, "12U-[")});
    EXPECT_EQ(multimon_decode(*answer_, 1200, false), std::vector<std::string>{});
    EXPECT_TRUE(get<QLabel>("lblStatus")->text().startsWith("Saved " + QString::fromStdString(*answer_)));

    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u) << logged.error;
    EXPECT_EQ(logged.records[0].operation, "page");
    EXPECT_EQ(logged.records[0].result, "ok");
    EXPECT_EQ(logged.records[0].table_file, "bench.tbl");
    EXPECT_EQ(logged.records[0].report,
              "test page \"12U-[\" (function 0) to 0000008 at 1200 bit/s, polarity Invert; saved to " + *answer_);
}

// After a save the status names a long path; whatever size the dialog is
// given, down to the smallest it allows, every field keeps the height its
// text needs and the saved file is the one named.
TEST_F(TestPage, EveryFieldStaysReadableAtEverySizeAfterSave) {
    open(bench_image(), path("bench.tbl"));
    ASSERT_TRUE(QDir(QString::fromStdString(path(""))).mkpath("a rather long folder name for the pages of this bench/and one more level below it"));
    answer_ = path("a rather long folder name for the pages of this bench/and one more level below it/page_for_the_transmitter.wav");
    click("cmdSave");
    ASSERT_TRUE(sink_.shown.empty()) << sink_.texts().front();
    ASSERT_TRUE(QFileInfo(QString::fromStdString(*answer_)).size() > 44) << "a WAV file with samples";

    const QSize natural = dialog_->size();
    for (const QSize asked : {QSize(1, 1), QSize(natural.width() / 2, natural.height()), QSize(natural.width(), 1),
                              QSize(natural.width() * 2, natural.height() / 2), natural * 2}) {
        dialog_->resize(asked);
        QCoreApplication::processEvents();
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(dialog_->width()).arg(dialog_->height()).toStdString());
        for (QWidget* w : dialog_->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->objectName().isEmpty()) continue;
            const int needs = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
            EXPECT_GE(w->height(), needs) << w->objectName().toStdString();
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
        }
    }
}

TEST_F(TestPage, WithoutATableFileTheFileIsOfferedInTheTechniciansFolderAndCancellingWritesNothing) {
    open(bench_image());
    click("cmdSave");
    EXPECT_EQ(suggested_, std::vector<std::string>{path("own files/test_page.wav")});
    EXPECT_TRUE(sink_.shown.empty());
    EXPECT_TRUE(log().records.empty());
}

struct Refused {
    const char* what;
    std::function<void(PagerImage&)> image_change;
    std::vector<const char*> untick;
    QString message;
    const char* says;
};

TEST_F(TestPage, APageNoPagerCanTakeIsRefusedBeforeAnythingIsAsked) {
    const std::vector<Refused> cases = {
        {"letter", [](PagerImage&) {}, {}, "12A", "The message cannot hold \"A\": a numeric pager shows 0-9, space, U, -, [ and ]."},
        {"nobody ticked", [](PagerImage&) {}, {"chkPage(0)", "chkPage(2)"}, "1", "No capcode is chosen: there is nobody to page."},
        {"nobody enabled", [](PagerImage& i) { for (int k = 0; k < kCapcodeCount; ++k) i.set_bits(capcode_base(k), 7, 0, 1); },
         {}, "1", "No capcode is chosen: there is nobody to page."},
        {"no baud", [](PagerImage& i) { i.set_bits(0x1F, 4, 0, 2); }, {}, "1", "No baud rate is chosen: choose 512, 1200 or 2400 bit/s."},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        PagerImage image = bench_image();
        c.image_change(image);
        open(image);
        for (const char* box : c.untick) untick(box);
        retype_message(c.message);
        sink_.shown.clear();
        answer_ = path("refused.wav");
        for (const char* button : {"cmdSave", "cmdPlay"}) {
            click(button);
            ASSERT_EQ(sink_.shown.size(), 1u);
            EXPECT_EQ(sink_.shown[0].text, c.says);
            EXPECT_EQ(sink_.shown[0].icon, MessageSink::Icon::Warning);
            sink_.shown.clear();
        }
        EXPECT_TRUE(suggested_.empty());
        EXPECT_TRUE(sound_.played.empty());
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(*answer_)));
    }
    EXPECT_TRUE(log().records.empty());
}

TEST_F(TestPage, AFailedSaveIsSaidAndLogged) {
    open(bench_image());
    answer_ = path("no/such/folder/page.wav");
    click("cmdSave");
    ASSERT_EQ(sink_.shown.size(), 1u);
    EXPECT_EQ(sink_.shown[0].text.rfind("The test page could not be saved to " + *answer_ + ": ", 0), 0u)
        << sink_.shown[0].text;
    EXPECT_EQ(sink_.shown[0].icon, MessageSink::Icon::Warning);
    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u);
    EXPECT_EQ(logged.records[0].result, sink_.shown[0].text);
    EXPECT_TRUE(logged.records[0].report.ends_with("; not saved")) << "logged as it turned out: "
                                                                     << logged.records[0].report;
}

TEST_F(TestPage, PlaySendsThePagesAudioToTheSoundOutputAndLogsIt) {
    open(bench_image());
    click("cmdPlay");
    ASSERT_EQ(sound_.played.size(), 1u);
    EXPECT_EQ(sound_.played[0], paging::test_page_samples(dialog_->request()));
    EXPECT_EQ(sound_.rate, 48000);
    EXPECT_EQ(dialog_->request().addresses, (std::vector<std::int64_t>{1234567, 8}));
    const LogReading logged = log();
    ASSERT_EQ(logged.records.size(), 1u);
    EXPECT_EQ(logged.records[0].result, "ok");
    EXPECT_NE(logged.records[0].report.find("; played"), std::string::npos);
}

TEST_F(TestPage, WithoutSoundOutputPlayIsOffAndSaysWhy) {
    sound_.why_not = "This machine has no sound output.";
    open(bench_image());
    EXPECT_FALSE(get<QPushButton>("cmdPlay")->isEnabled());
    EXPECT_EQ(get<QPushButton>("cmdPlay")->toolTip(), "This machine has no sound output.");
    EXPECT_TRUE(get<QPushButton>("cmdSave")->isEnabled());
}

// Whatever this machine has: a sound output that plays, or one that refuses
// to play with the reason it gives for greying "Play".
TEST(SystemSoundOutput, PlaysOrRefusesForTheReasonItGives) {
    const std::unique_ptr<SoundOutput> output = system_sound_output();
    const std::optional<std::string> why_not = output->unavailable();
    if (why_not) {
        EXPECT_FALSE(why_not->empty());
    }
    EXPECT_EQ(output->play(std::vector<std::int16_t>(4800, 0), 48000), why_not);
}

// A machine without libasound2 runs everything but Play, which says what to
// install; saving the page still works.
TEST_F(TestPage, WithoutTheSoundLibraryPlaySaysWhatToInstall) {
    const std::unique_ptr<SoundOutput> missing = alsa_sound_output("libpagerprog-no-such-alsa.so.2");
    const std::optional<std::string> why_not = missing->unavailable();
    ASSERT_TRUE(why_not);
    EXPECT_NE(why_not->find("install the package libasound2"), std::string::npos) << *why_not;
    EXPECT_EQ(missing->play(std::vector<std::int16_t>(480, 0), 48000), why_not);

    dialog_ = std::make_unique<TestPageDialog>(bench_image(), std::string{}, path("own files"), folder_.filePath("records"), sink_,
                                               [](const std::string&) { return std::nullopt; }, missing.get());
    dialog_->show();
    EXPECT_FALSE(get<QPushButton>("cmdPlay")->isEnabled());
    EXPECT_EQ(get<QPushButton>("cmdPlay")->toolTip().toStdString(), *why_not);
    EXPECT_TRUE(get<QPushButton>("cmdSave")->isEnabled());
    dialog_.reset();
}

// ALSA's own "file" device stands in for a sound card: every sample the page
// holds reaches the device, in order, as 16-bit little-endian mono.
TEST(SystemSoundOutput, TheDeviceReceivesThePagesSamples) {
    QTemporaryDir folder;
    const QString config = folder.filePath("asound.conf");
    const QString heard = folder.filePath("heard.raw");
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pcm.!default { type file; file \"" + QFile::encodeName(heard) +
                   "\"; format raw; slave { pcm { type null } } }\n");
    }
    std::vector<std::int16_t> samples(4800);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 13 - 30000);
    // ALSA reads its configuration once per process: a test before this one
    // may already have read the machine's, so the page is played in a child
    // that reads only this one.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(config));
        const std::unique_ptr<SoundOutput> output = system_sound_output();
        const bool played = !output->unavailable() && !output->play(samples, 48000);
        // Closing the output stops the sound: it stays open until the device
        // has passed on every sample (or a generous bound has run out).
        const auto whole = static_cast<qint64>(samples.size() * 2);
        for (int waited_ms = 0; played && QFileInfo(heard).size() < whole && waited_ms < 10000; waited_ms += 10)
            ::usleep(10000);
        ::_exit(played ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not play the page";
    QFile file(heard);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), static_cast<qsizetype>(samples.size() * 2));
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD0) << "-30000 is 0x8AD0, low byte first";
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8A);
    EXPECT_EQ(std::memcmp(bytes.constData(), samples.data(), static_cast<std::size_t>(bytes.size())), 0);
}

// ------------------------------------------------------------------ the menu

class TestMenu : public Form1Test {};

TEST_F(TestMenu, OpensTheDialogOnTheWindowsImageAfterTheEntryBeingTyped) {
    start();
    QAction* entry = form->findChild<QAction*>("mnuTestPage");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Test Page...");
    QMenu* menu = form->findChild<QMenu*>("mnuTest");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Test");

    click("chkCtl(11)");
    type_into("txtAddr(1)", "8");  // still being typed when the menu is chosen
    QStringList boxes;
    QString message;
    bool can_play = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TestPageDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) boxes << box->text();
        message = dialog->findChild<QLineEdit*>("txtMessage")->text();
        can_play = dialog->findChild<QPushButton*>("cmdPlay")->isEnabled();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    entry->trigger();
    EXPECT_EQ(boxes, (QStringList{"1st Capcode 1234567", "2nd Capcode 0000008"}));
    EXPECT_EQ(message, "1234567");
    EXPECT_TRUE(can_play) << "the dialog plays on the window's sound output, not the machine's";
    EXPECT_EQ(capcode_value(image(), 1), 8);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace pagerprog::test
