#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "image/default_image.h"
#include "tables/table_file.h"

namespace pagerprog {
namespace {

class TableFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(name); }

    static void put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray pattern(int n, int seed) {
        QByteArray b;
        for (int i = 0; i < n; ++i) b.append(static_cast<char>((i * 13 + seed) & 0xFF));
        return b;
    }
};

TEST_F(TableFiles, SaveWritesImageBandAndMultiplierThenOpensTheImage) {
    PagerImage image = default_image();
    image[0x4B] = 0x5A;
    ASSERT_TRUE(write_table_file(path("a.tbl").toStdString(), image, 4, 1).ok);
    const QByteArray bytes = contents(path("a.tbl"));
    ASSERT_EQ(bytes.size(), 78);
    EXPECT_EQ(bytes.left(76), QByteArray(reinterpret_cast<const char*>(image.bytes().data()), 76));
    EXPECT_EQ(bytes[76], 4);
    EXPECT_EQ(bytes[77], 1);

    PagerImage opened;
    const TableFileResult r = read_table_file(path("a.tbl").toStdString(), opened);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes_read, 76);
    EXPECT_EQ(opened, image);
}

TEST_F(TableFiles, ShortEmptyAndLongFiles) {
    struct Case { int size; int image_bytes_taken; };
    for (const Case c : {Case{0, 0}, Case{10, 10}, Case{76, 76}, Case{77, 76}, Case{500, 76}}) {
        const QByteArray file = pattern(c.size, 7);
        put(path("x.tbl"), file);
        PagerImage image = default_image();
        const TableFileResult r = read_table_file(path("x.tbl").toStdString(), image);
        ASSERT_TRUE(r.ok) << c.size;
        EXPECT_EQ(r.bytes_read, c.image_bytes_taken);
        for (int i = 0; i < kImageSize; ++i) {
            const std::uint8_t want = i < c.image_bytes_taken ? static_cast<std::uint8_t>(file[i]) : default_image()[i];
            ASSERT_EQ(image[i], want) << "size " << c.size << " address " << i;
        }
    }
}

TEST_F(TableFiles, UnreadableFilesFailWithoutTouchingTheImage) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tbl"));
    for (const QString& p : {path("missing.tbl"), path("folder.tbl")}) {
        PagerImage image = default_image();
        EXPECT_FALSE(read_table_file(p.toStdString(), image).ok) << p.toStdString();
        EXPECT_EQ(image, default_image());
    }
}

TEST_F(TableFiles, LongerOldFileIsReplacedByExactlyTheFormat) {
    put(path("old.tbl"), pattern(300, 1));
    ASSERT_TRUE(write_table_file(path("old.tbl").toStdString(), default_image(), 2, 3).ok);
    EXPECT_EQ(contents(path("old.tbl")).size(), 78);
}

TEST_F(TableFiles, FailedSavesLeaveTheOldFileByteForByte) {
    const QByteArray old = pattern(78, 3);
    put(path("keep.tbl"), old);
    ASSERT_TRUE(QDir(dir.path()).mkdir("a_folder.tbl"));

    EXPECT_FALSE(write_table_file(path("no/such/dir/x.tbl").toStdString(), default_image(), 4, 1).ok);
    EXPECT_FALSE(write_table_file(path("a_folder.tbl").toStdString(), default_image(), 4, 1).ok);
    EXPECT_TRUE(QFileInfo(path("a_folder.tbl")).isDir());

    // A disk that fills up half-way: the file size limit makes the write fail
    // after a few bytes, as a full disk would.
    struct rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const TableFileResult r = write_table_file(path("keep.tbl").toStdString(), default_image(), 4, 1);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(r.ok);
    EXPECT_EQ(contents(path("keep.tbl")), old);
    // No temporary file is left behind beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.tbl"});
}

}  // namespace
}  // namespace pagerprog

namespace pagerprog {
namespace {

// The window's start-up settings (band 4 named by digit 1) with the bytes
// that tell a band and a step changed.
struct SettingsCase {
    const char* name;
    std::vector<std::pair<int, std::uint8_t>> changed;  // address, byte
    bool settings;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class PagerSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(PagerSettings, AreTheBytesTheWindowsOpenMakesSenseOf) {
    PagerImage image = default_image();
    for (const auto& [address, byte] : GetParam().changed) image[address] = byte;
    EXPECT_EQ(holds_pager_settings(image), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(
    Images, PagerSettings,
    ::testing::Values(
        SettingsCase{"StartUpSettings", {}, true},
        // Band 4's R word 1 divides by zero: no step.
        SettingsCase{"Band4WithoutAStep", {{0x3C, 0x00}, {0x3D, 0x01}}, false},
        SettingsCase{"Band4WithAStep", {{0x3C, 0x02}, {0x3D, 0xA1}}, true},
        // Digit 9 names band 0, whose R word 0 gives no step.
        SettingsCase{"Band0WithoutAStep", {{0x30, 0x09}}, false},
        SettingsCase{"Band0WithAStep", {{0x30, 0x09}, {0x3C, 0x04}, {0x3D, 0x00}}, true},
        // Marker 23 names band 5 whatever the digit; its R word must reach 32.
        SettingsCase{"Band5WithoutAStep", {{0x30, 0x03}, {0x3B, 23}, {0x03, 0x00}, {0x3C, 0x00}, {0x3D, 0x1F}}, false},
        SettingsCase{"Band5WithAStep", {{0x30, 0x03}, {0x3B, 23}, {0x03, 0x00}, {0x3C, 0x00}, {0x3D, 0x20}}, true},
        SettingsCase{"NoBandNamed", {{0x30, 0x03}}, false},
        SettingsCase{"TextWhereTheDigitIs", {{0x30, 'e'}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PagerSettingsOf, BytesOfZeroNameNoBand) { EXPECT_FALSE(holds_pager_settings(PagerImage{})); }

}  // namespace
}  // namespace pagerprog
