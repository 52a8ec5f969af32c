// Start-up and the File menu: table files opened and saved through the
// dialogs (answered by a script), real files in a temporary program folder.

#include "form1_fixture.h"

#include <QDir>
#include <QFile>

#include "image/default_image.h"

namespace pagerprog::test {
namespace {

constexpr const char* kUsbCaption = "Tessaloran USB KV730_NB V5.10";

QByteArray read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

void write_file(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray bytes_of(const PagerImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.bytes().data()), kImageSize);
}

class Files : public Form1Test {
protected:
    void choose_band(int band) { choose("cboDefault", band); }
    void trigger(const char* name) { form->findChild<QAction*>(name)->trigger(); }
    std::string caption() { return form->windowTitle().toStdString(); }
    std::string band_text() { return list("cboDefault")->currentText().toStdString(); }
};

// ------------------------------------------------------------------ start-up

TEST_F(Files, StartsOnBand4WithTheDefaultImage) {
    std::vector<std::string> steps;
    form = std::make_unique<Form1>(LinkKind::Usb, &sink, &dialogs);
    Form1Hooks& hooks = form->model().hooks();
    hooks.calibrate_delay = [&] { steps.push_back("calibrate"); };
    hooks.create_board_link = [&] { steps.push_back("link"); };
    hooks.board_present = [&] {
        steps.push_back(std::string("board") + (form->model().at_startup() ? " at start-up" : ""));
        steps.push_back("band " + std::to_string(form->model().band()));
        return false;
    };
    form->load(app_path());
    EXPECT_EQ(steps, (std::vector<std::string>{"calibrate", "link", "board at start-up", "band 4"}));
    EXPECT_FALSE(model().at_startup());

    EXPECT_EQ(band_text(), "137-175MHz");
    EXPECT_EQ(label("lblPLLR"), "1A31");
    EXPECT_EQ(label("lblPLLN"), "A480");
    EXPECT_EQ(label("lblINCD"), "10");
    EXPECT_EQ(label("lblMUTL"), "1");
    EXPECT_EQ(label("lblCHANNEL"), "6.25KHz");
    EXPECT_EQ(text("txtFreq"), "15300000");
    EXPECT_EQ(list("cboChannel")->currentText(), "6.25KHz");
    EXPECT_EQ(list("Combo1")->currentText(), "5KHz");
    EXPECT_EQ(caption(), kUsbCaption);
    EXPECT_FALSE(get("lblMsg")->isHidden());
    EXPECT_EQ(model().table_path(), file_path("default.tbl"));

    PagerImage expected = default_image();
    const std::uint8_t synthesizer[] = {0x01, 0x05, 0x03, 0x00, 0x00, 0x00, 0x00, 0x10,
                                        0x00, 0xA4, 0x80, 0x97, 0x1A, 0x31};
    expected[0x03] = 0x00;
    for (int i = 0; i < 14; ++i) expected[0x30 + i] = synthesizer[i];
    expected[0x4A] = 8;  // the first refresh shows "8 sec" and stores it
    EXPECT_EQ(image(), expected);
    EXPECT_TRUE(sink.shown.empty());
}

TEST_F(Files, ParallelPortBuildHasItsOwnCaptionAndNoStatusLine) {
    start(LinkKind::Lpt);
    EXPECT_EQ(caption(), "Tessaloran KV730_NB V5.10");
    EXPECT_TRUE(get("lblMsg")->isHidden());
    EXPECT_EQ(band_text(), "137-175MHz");
}

TEST_F(Files, SaveRightAfterStartUpCreatesDefaultTblWithoutADialog) {
    start();
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.shown, 0);
    const QByteArray saved = read_file(file_path("default.tbl"));
    ASSERT_EQ(saved.size(), 78);
    EXPECT_EQ(saved.left(kImageSize), bytes_of(image()));
    EXPECT_EQ(saved[76], 4);
    EXPECT_EQ(saved[77], 1);
    EXPECT_EQ(caption(), std::string(kUsbCaption) + " - [" + file_path("default.tbl") + "]");
}

TEST_F(Files, StartUpOpensTheDefaultTblSavedEarlier) {
    start();
    choose_band(0);
    enter("txtAddr(1)", "4321");
    trigger("mnuSave");
    const PagerImage saved = image();
    form.reset();

    start();
    EXPECT_EQ(image(), saved);
    EXPECT_EQ(band_text(), "929-932MHz");
    EXPECT_EQ(model().pll_mutl(), 5);
    EXPECT_EQ(text("txtAddr(1)"), "0004321");
    EXPECT_EQ(text("txtFreq"), "93101250");
    EXPECT_EQ(caption(), std::string(kUsbCaption) + " - [" + file_path("default.tbl") + "]");
    EXPECT_EQ(dialogs.shown, 0);
}

TEST_F(Files, AnUnreadableDefaultTblIsPassedOverSilently) {
    ASSERT_TRUE(QDir(app_dir.path()).mkdir("default.tbl"));  // a folder where the file would be
    start();
    EXPECT_EQ(caption(), kUsbCaption);
    EXPECT_TRUE(sink.shown.empty());
}

// ------------------------------------------------------------------ Open, Save As, Save

class FileCommands : public Files {
protected:
    void SetUp() override {
        Files::SetUp();
        start();
    }
};

TEST_F(FileCommands, SaveAsAndOpenGiveBackImageBandAndMultiplier) {
    choose_band(0);
    enter("txtAddr(0)", "77");
    const PagerImage band0 = image();
    dialogs.saves.push_back(file_path("band0.tbl"));
    trigger("mnuSaveAs");
    const QByteArray saved = read_file(file_path("band0.tbl"));
    ASSERT_EQ(saved.size(), 78);
    EXPECT_EQ(saved.left(kImageSize), bytes_of(band0));
    EXPECT_EQ(saved[76], 0);
    EXPECT_EQ(saved[77], 5);
    EXPECT_EQ(model().table_path(), file_path("band0.tbl"));
    EXPECT_EQ(caption(), std::string(kUsbCaption) + " - [" + file_path("band0.tbl") + "]");

    choose_band(4);
    enter("txtAddr(0)", "88");
    dialogs.opens.push_back(file_path("band0.tbl"));
    trigger("mnuOpen");
    EXPECT_EQ(image(), band0);
    EXPECT_EQ(band_text(), "929-932MHz");
    EXPECT_EQ(model().pll_mutl(), 5);
    EXPECT_EQ(text("txtAddr(0)"), "0000077");
    EXPECT_FALSE(get("cboChannel")->isVisible());
    EXPECT_EQ(dialogs.folders, (std::vector<std::string>{app_path(), app_path()}));
    EXPECT_TRUE(sink.shown.empty());
}

TEST_F(FileCommands, OpeningABand5FileRestoresItsSpacingList) {
    choose_band(5);  // "5KHz": a 2.5 kHz step
    dialogs.saves.push_back(file_path("band5.tbl"));
    trigger("mnuSaveAs");
    choose_band(0);

    dialogs.opens.push_back(file_path("band5.tbl"));
    trigger("mnuOpen");
    EXPECT_EQ(band_text(), "130-180MHz-GP(RoHS)");
    EXPECT_EQ(list("Combo1")->currentText(), "5KHz");
    EXPECT_TRUE(get("Combo1")->isVisible());
    EXPECT_EQ(label("lblPLLR"), "41788");
    EXPECT_FLOAT_EQ(model().channel_khz(), 2.5f);
    EXPECT_EQ(text("txtFreq"), "15300000");
    EXPECT_FALSE(model().loading_controls());
    EXPECT_FALSE(model().loading_image());
}

TEST_F(FileCommands, ASecondOpenReplacesOnlyThePathInTheCaption) {
    dialogs.saves = {file_path("a.tbl"), file_path("b.tbl")};
    trigger("mnuSaveAs");
    trigger("mnuSaveAs");
    dialogs.opens = {file_path("a.tbl"), file_path("b.tbl")};
    trigger("mnuOpen");
    EXPECT_EQ(caption(), std::string(kUsbCaption) + " - [" + file_path("a.tbl") + "]");
    trigger("mnuOpen");
    EXPECT_EQ(caption(), std::string(kUsbCaption) + " - [" + file_path("b.tbl") + "]");
}

TEST_F(FileCommands, OverwriteAnsweredNoThenCancelLeavesFileAndPathAlone) {
    const QByteArray old_content("not a table file");
    write_file(file_path("old.tbl"), old_content);
    dialogs.saves = {file_path("old.tbl"), std::nullopt};
    sink.answers = {false};
    trigger("mnuSaveAs");
    EXPECT_EQ(sink.questions,
              std::vector<std::string>{"This file is arealy exist ! \nAre you sure overwrite this file?"});
    EXPECT_EQ(dialogs.shown, 2);
    EXPECT_EQ(read_file(file_path("old.tbl")), old_content);
    EXPECT_EQ(model().table_path(), file_path("default.tbl"));
    EXPECT_EQ(caption(), kUsbCaption);
}

TEST_F(FileCommands, OverwriteAnsweredYesReplacesTheFile) {
    write_file(file_path("old.tbl"), QByteArray(100, 'x'));
    dialogs.saves = {file_path("old.tbl")};
    sink.answers = {true};
    trigger("mnuSaveAs");
    const QByteArray saved = read_file(file_path("old.tbl"));
    ASSERT_EQ(saved.size(), 78);
    EXPECT_EQ(saved.left(kImageSize), bytes_of(image()));
}

TEST_F(FileCommands, ANameThatDoesNotExistIsRefusedAndTheDialogComesBack) {
    const PagerImage before = image();
    dialogs.opens = {file_path("missing.tbl"), std::nullopt};
    trigger("mnuOpen");
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, "This file is not exit!");
    EXPECT_EQ(sink.shown[0].icon, MessageSink::Icon::Warning);
    EXPECT_EQ(dialogs.shown, 2);
    EXPECT_EQ(image(), before);
    EXPECT_EQ(caption(), kUsbCaption);
}

TEST_F(FileCommands, ALongerFileOpensLikeItsFirst76Bytes) {
    choose_band(1);
    const PagerImage band1 = image();
    choose_band(4);
    QByteArray bytes = bytes_of(band1);
    bytes.append(QByteArray(40, '\x5A'));
    write_file(file_path("long.tbl"), bytes);
    dialogs.opens = {file_path("long.tbl")};
    trigger("mnuOpen");
    EXPECT_EQ(image(), band1);
    EXPECT_EQ(band_text(), "860-872MHz");
}

TEST_F(FileCommands, TheBandComesFromTheImageNotFromByte76) {
    struct Edit {
        int address;
        std::uint8_t value;
        const char* band;
        int pll_mutl;
    };
    const Edit edits[] = {
        {76, 0, "137-175MHz", 1},   // the saved band position is never read
        {0x30, 2, "278-286MHz", 3},
        {0x30, 4, "400-499MHz", 3},
        {0x30, 9, "929-932MHz", 5},
        {0x30, 0, "929-932MHz", 5},            // not recognised: band and multiplier stay
        {0x3B, 23, "130-180MHz-GP(RoHS)", 5},  // the marker wins; the multiplier stays
    };
    trigger("mnuSave");
    QByteArray bytes = read_file(file_path("default.tbl"));
    ASSERT_EQ(bytes.size(), 78);
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.band);
        bytes[e.address] = static_cast<char>(e.value);
        write_file(file_path("edited.tbl"), bytes);
        dialogs.opens = {file_path("edited.tbl")};
        trigger("mnuOpen");
        EXPECT_EQ(band_text(), e.band);
        EXPECT_EQ(model().pll_mutl(), e.pll_mutl);
        if (e.address < kImageSize) {
            EXPECT_EQ(image()[e.address], e.value);
        }
        bytes = read_file(file_path("default.tbl"));
    }
}

TEST_F(FileCommands, ReadImageWithAnUnknownBandKeepsTheBandAndShowsFrequencyModification) {
    choose_band(5);
    choose("Combo1", 2);  // "Auto" hides "Frequency Modification Enable"
    ASSERT_TRUE(get("chkCtl(1)")->isHidden());
    PagerImage read = image();
    read[0x3B] = 0;
    read[0x30] = 0;
    model().take_read_image(read);
    EXPECT_EQ(band_text(), "130-180MHz-GP(RoHS)");
    EXPECT_FALSE(get("chkCtl(1)")->isHidden());
    EXPECT_EQ(image(), read);
}

}  // namespace
}  // namespace pagerprog::test
