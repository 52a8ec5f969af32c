// `show` and `diff` on crafted table files, odd values included: every field
// by its field-map name in the window's words, the bytes as stored, and
// differences down to bits that no field uses.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>

#include "cli_test_support.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "image/field_map.h"

namespace pagerprog::test {
namespace {

// Every "name value" line of a listing, by name; a quoted value unquoted.
std::map<std::string, std::string> fields_of(const std::string& listing) {
    std::map<std::string, std::string> fields;
    for (const std::string& line : lines(listing)) {
        const auto gap = line.find("  ");
        if (gap == std::string::npos || line.starts_with("0x")) continue;
        std::string value = line.substr(line.find_first_not_of(' ', gap));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        fields[line.substr(0, gap)] = value;
    }
    return fields;
}

// A band-5 image read from some pager: values the window has no entry for,
// bits set that an entry never sets.
PagerImage odd_image() {
    PagerImage image = default_image();
    const std::uint8_t band5[] = {0x01, 0x05, 0x03, 0x00, 0x00, 0x00, 0x00, 0x28, 0x33, 0x68, 0x00, 0x17, 0x17, 0x88};
    for (int i = 0; i < 14; ++i) image[0x30 + i] = band5[i];
    image[0x03] = 0x04;
    image[0x04] = 0x0C;                                  // a password "digit" of 12
    image[0x08] = 0xFF, image[0x09] = 0xFF, image[0x0A] = 0xFF;  // 23-bit capcode, enabled
    image[0x18] = 0xA5;                                  // lock code with an empty first place
    image[0x1D] = 5;                                     // battery saving neither 0 nor 14
    image[0x1F] = 0xCC;                                  // baud code 0
    image[0x2A] = 0xA1;                                  // logo code 10, a blank
    image[0x4A] = 5;                                     // alert length of 5 s
    return image;
}

TEST(Show, OddValuesAreShownAsStoredNeverRefusedNorRewritten) {
    Files files;
    const PagerImage image = odd_image();
    const ProgramRun run = run_program({"show", files.write_table("odd.tbl", image, 5, 1)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto fields = fields_of(run.out);
    const std::map<std::string, std::string> expected = {
        {"band", "130-180MHz-GP(RoHS)"},
        {"frequency", "15300000"},
        {"channel_spacing", "2.5KHz"},
        {"spacing", "5KHz"},
        {"pll_r", "41788"},
        {"pll_n", "336800"},
        {"password", "12000"},
        {"capcode1", "8388607"},
        {"capcode1_enable", "on"},
        {"lock_code", "5"},
        {"battery_saving_without_time", "on (stored 5)"},
        {"baud_rate", "(none)"},
        {"logo", " 13-[101]"},  // code 10 shows as a blank
        {"alert_length", "5 sec (stored)"},
        {"synthesizer", "01 05 03 00 00 00 00 28 33 68 00 17 17 88"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(fields.at(name), value) << name;
    // Every field of the map is listed.
    for (const FieldSpec& field : field_map()) EXPECT_TRUE(fields.contains(std::string(field.name))) << field.name;
    // The bytes follow as stored, the rewritten ones included.
    const std::vector<std::string> all = lines(run.out);
    const std::vector<std::string> dump(all.end() - 5, all.end());
    EXPECT_EQ(dump, (std::vector<std::string>{
                        "0x00: 00 00 00 04 0C 00 00 00 FF FF FF 00 12 D6 87 00",
                        "0x10: 12 D6 87 00 12 D6 87 00 A5 AA AA AA 0E 05 00 CC",
                        "0x20: B1 0C 82 00 66 00 D0 DD 00 01 A1 3D F1 01 EC CC",
                        "0x30: 01 05 03 00 00 00 00 28 33 68 00 17 17 88 A0 08",
                        "0x40: 00 00 00 00 00 00 00 00 00 00 05 00"}));
}

TEST(Show, JsonCarriesTheSameFieldsAndTheBytes) {
    Files files;
    const PagerImage image = odd_image();
    InProcess text;
    InProcess json;
    const QString path = files.write_table("odd.tbl", image);
    ASSERT_EQ(text.run({"show", path}), 0);
    ASSERT_EQ(json.run({"show", path, "--json"}), 0);
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json.out.str())).object();
    const QJsonObject fields = root["fields"].toObject();
    for (const auto& [name, value] : fields_of(text.out.str()))
        EXPECT_EQ(fields[QString::fromStdString(name)].toString().toStdString(), value) << name;
    const QJsonArray bytes = root["bytes"].toArray();
    ASSERT_EQ(bytes.size(), kImageSize);
    for (int i = 0; i < kImageSize; ++i) EXPECT_EQ(bytes[i].toInt(), image[i]) << i;
    EXPECT_EQ(root["image_bytes_in_file"].toInt(), kImageSize);
}

TEST(Show, AShortFileFillsOnlyTheBytesItHas) {
    Files files;
    QByteArray head(11, '\x00');
    head[8] = '\x80';  // capcode 1 enabled, value 0
    InProcess cli;
    ASSERT_EQ(cli.run({"show", files.write("short.tbl", head)}), 0);
    const auto fields = fields_of(cli.out.str());
    EXPECT_EQ(fields.at("capcode1"), "0000000");
    EXPECT_EQ(fields.at("capcode1_enable"), "on");
    EXPECT_EQ(fields.at("logo"), "153-[101]");  // from the start-up image
    EXPECT_NE(cli.out.str().find("holds 11 of the 76 image bytes"), std::string::npos);
}

TEST(Show, AFileThatCannotBeReadExitsWithThree) {
    Files files;
    InProcess cli;
    EXPECT_EQ(cli.run({"show", files.path("missing.tbl")}), 3);
    EXPECT_NE(cli.err.str().find("missing.tbl"), std::string::npos);
    EXPECT_EQ(cli.out.str(), "");
}

// ------------------------------------------------------------------ diff

struct Change {
    const char* name;
    std::function<void(PagerImage&)> change_b;
    std::vector<std::string> reported;  // the names diff gives, in order
    std::function<void(PagerImage&)> change_a = [](PagerImage&) {};
};

void PrintTo(const Change& change, std::ostream* os) { *os << change.name; }

class Diff : public ::testing::TestWithParam<Change> {};

TEST_P(Diff, NamesExactlyWhatDiffers) {
    Files files;
    PagerImage a = default_image();
    PagerImage b = default_image();
    GetParam().change_a(a);
    GetParam().change_b(b);
    InProcess cli;
    const int status = cli.run({"diff", files.write_table("a.tbl", a), files.write_table("b.tbl", b)});
    std::vector<std::string> names;
    for (const std::string& line : lines(cli.out.str())) names.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(names, GetParam().reported) << cli.out.str();
    EXPECT_EQ(status, GetParam().reported.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Diff,
    ::testing::Values(
        Change{"Nothing", [](PagerImage&) {}, {}},
        Change{"CapcodeValue", [](PagerImage& i) { i[0x0A] ^= 1; }, {"capcode1"}},
        Change{"CapcodeEnableOnly", [](PagerImage& i) { i[0x08] ^= 0x80; }, {"capcode1_enable"}},
        // Bytes 1, 23 and 12, 3 both read "1233..." but are not the same password.
        Change{"PasswordThatReadsAlike",
               [](PagerImage& i) { i[0x04] = 1, i[0x05] = 23; }, {"password"},
               [](PagerImage& i) { i[0x04] = 12, i[0x05] = 3; }},
        Change{"SharedBitOfPhraseCode", [](PagerImage& i) { i[0x26] ^= 0x02; },
               {"phrase_called_code", "bandwidth_modification_enable"}},
        Change{"TimeCodeOfADisabledTimer", [](PagerImage& i) { i[0x24] ^= 0x01; }, {"sequential_lock_gap"}},
        Change{"ByteNoFieldUses", [](PagerImage& i) { i[0x00] = 0x01; }, {"byte_0x00"}},
        Change{"BitNoFieldUses", [](PagerImage& i) { i[0x20] ^= 0x10; }, {"byte_0x20"}},
        Change{"FrequencyShowsAsTheWindowShowsIt", [](PagerImage& i) { i[0x3A] = 0x82; },
               {"frequency", "pll_n", "synthesizer"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiffOutput, GivesBothValuesAndIgnoresTheBytesAfterTheImage) {
    Files files;
    PagerImage b = default_image();
    b[0x4A] = 32;
    InProcess cli;
    EXPECT_EQ(cli.run({"diff", files.write_table("a.tbl", default_image(), 4, 1),
                       files.write_table("b.tbl", b, 0, 5), "--json"}),
              1);
    const QJsonArray found = QJsonDocument::fromJson(QByteArray::fromStdString(cli.out.str()))["differences"].toArray();
    ASSERT_EQ(found.size(), 1) << cli.out.str();
    EXPECT_EQ(found[0]["name"].toString(), "alert_length");
    EXPECT_EQ(found[0]["a"].toString(), "0 sec (stored)");
    EXPECT_EQ(found[0]["b"].toString(), "32 sec");
}

TEST(DiffOutput, AsTheUserSeesIt) {
    Files files;
    PagerImage b = default_image();
    store_capcode(b, 1, 42);
    const ProgramRun run = run_program({"diff", files.write_table("a.tbl", default_image()), files.write_table("b.tbl", b)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "capcode2  1234567 | 0000042\n");
}

}  // namespace
}  // namespace pagerprog::test
