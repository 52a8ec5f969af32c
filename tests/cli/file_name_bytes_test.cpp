// File names that are not valid UTF-8 reach the files exactly as the shell
// gave them: Qt would decode byte 0xFF as U+FFFD, and the program would read
// or write a file under another name (and two such names as one).

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "cli_test_support.h"
#include "files/file_name_text.h"

extern char** environ;

namespace pagerprog::test {
namespace {

// What the folder holds, byte for byte, from the system itself.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    EXPECT_NE(dir, nullptr);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    return names;
}

// A file's bytes, opened by its name's bytes (QFile would decode the name).
QByteArray bytes_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return QByteArray::fromStdString(bytes);
}

// The command line as main() hands it over: argv's own bytes.
int run_with_argv(InProcess& terminal, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), cli::kProgramName);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    return cli::run_cli(cli::command_line_arguments(static_cast<int>(argv.size()), argv.data()), terminal.console);
}

class NonUtf8Names : public ::testing::Test {
protected:
    // QTemporaryDir finds no file whose name it cannot decode; these go first.
    ~NonUtf8Names() override { std::filesystem::remove_all(folder); }

    Files files;
    Files plain;
    std::string folder = files.std_path("");
    std::string in_folder(const std::string& name) const { return folder + "/" + name; }
    // The 78 bytes `set` makes of the same edits, one command after the
    // other, under a name Qt keeps intact.
    QByteArray set_under_plain_name(const std::vector<std::vector<std::string>>& commands) {
        for (const std::vector<std::string>& edits : commands) {
            InProcess terminal;
            std::vector<std::string> arguments{"set", plain.std_path("plain.tbl")};
            arguments.insert(arguments.end(), edits.begin(), edits.end());
            EXPECT_EQ(run_with_argv(terminal, arguments), 0) << terminal.err.str();
        }
        return plain.read("plain.tbl");
    }
};

// The second `set` edits the file the first one made: it finds it there.
TEST_F(NonUtf8Names, SetAndShowUseTheNamedFileOnly) {
    const std::string table = in_folder("\xff.tbl");
    InProcess made, edited;
    ASSERT_EQ(run_with_argv(made, {"set", table, "--capcode", "1=1234", "--band", "0"}), 0) << made.err.str();
    ASSERT_EQ(run_with_argv(edited, {"set", table, "--capcode", "2=555"}), 0) << edited.err.str();

    EXPECT_EQ(names_in(folder), std::set<std::string>{"\xff.tbl"});
    const QByteArray written = bytes_of(table);
    EXPECT_EQ(written.size(), 78);
    EXPECT_EQ(written, set_under_plain_name({{"--capcode", "1=1234", "--band", "0"}, {"--capcode", "2=555"}}));

    InProcess show;
    ASSERT_EQ(run_with_argv(show, {"show", table}), 0) << show.err.str();
    EXPECT_NE(show.out.str().find("file " + table + "\n"), std::string::npos) << show.out.str();
    EXPECT_NE(show.out.str().find("1234"), std::string::npos) << show.out.str();
    EXPECT_EQ(show.err.str(), "");
}

// 0xFF and 0xFE both decode to U+FFFD: as text they are one name.
TEST_F(NonUtf8Names, TwoNamesThatDecodeAlikeStayTwoFiles) {
    InProcess first, second, diff;
    ASSERT_EQ(run_with_argv(first, {"set", in_folder("\xff.tbl"), "--capcode", "1=1111"}), 0) << first.err.str();
    ASSERT_EQ(run_with_argv(second, {"set", in_folder("\xfe.tbl"), "--capcode", "1=2222"}), 0) << second.err.str();

    EXPECT_EQ(names_in(folder), (std::set<std::string>{"\xfe.tbl", "\xff.tbl"}));
    EXPECT_EQ(run_with_argv(diff, {"diff", in_folder("\xff.tbl"), in_folder("\xfe.tbl")}), 1) << diff.err.str();
    EXPECT_NE(diff.out.str().find("capcode1  0001111 | 0002222"), std::string::npos) << diff.out.str();
}

// A missing file is named in the words it was given, text and JSON alike.
TEST_F(NonUtf8Names, AMissingFileIsNamedByItsBytes) {
    const std::string missing = in_folder("gone\xff\xc3.tbl");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"show", missing}, std::vector<std::string>{"show", missing, "--json"}}) {
        InProcess show;
        EXPECT_EQ(run_with_argv(show, arguments), 3);
        EXPECT_EQ(show.err.str().rfind(std::string(cli::kProgramName) + ": " + missing + ": ", 0), 0u) << show.err.str();
        EXPECT_EQ(show.out.str(), "");
    }
    EXPECT_TRUE(names_in(folder).empty());
}

// -o and --records: the WAV file and the log land under the names given.
TEST_F(NonUtf8Names, TestPageWavAndRecordsFolderKeepTheirBytes) {
    InProcess set, page;
    const std::string table = in_folder("t\xff.tbl");
    ASSERT_EQ(run_with_argv(set, {"set", table, "--capcode", "1=1234"}), 0) << set.err.str();
    ASSERT_EQ(run_with_argv(page, {"page", table, "--message", "12", "-o", in_folder("\xff.wav"), "--records",
                                   in_folder("records\xfe")}),
              0)
        << page.err.str();

    EXPECT_EQ(names_in(folder), (std::set<std::string>{"records\xfe", "t\xff.tbl", "\xff.wav"}));
    EXPECT_EQ(bytes_of(in_folder("\xff.wav")).left(4), QByteArray("RIFF"));
    const QByteArray log = bytes_of(in_folder("records\xfe/log.csv"));
    EXPECT_NE(log.indexOf(",page,"), -1) << log.toStdString();
    // The log names the table file as given.
    EXPECT_NE(log.indexOf("t\xff.tbl"), -1) << log.toStdString();
}

// The program itself, started with raw bytes in its argv (QProcess would
// encode its arguments as UTF-8 text first).
TEST_F(NonUtf8Names, TheProgramTakesItsArgvBytes) {
    std::string table = in_folder("\xff\x80.tbl");
    std::vector<std::string> arguments{PAGERPROG_CLI_EXE, "set", table, "--capcode", "1=77"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, PAGERPROG_CLI_EXE, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(names_in(folder), std::set<std::string>{"\xff\x80.tbl"});
    EXPECT_EQ(bytes_of(table), set_under_plain_name({{"--capcode", "1=77"}}));
}

// The escape itself, pinned with literal bytes: every byte of invalid UTF-8
// comes back, valid UTF-8 decodes as Unicode says.
TEST(FileNameText, BytesComeBackExactly) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"plain.tbl", u"plain.tbl"},
        {"\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},                       // é: two bytes
        {"\xe2\x82\xac", u"\u20ac"},                                   // €: three
        {"\xf0\x9f\x93\x9f", u"\U0001F4DF"},                           // pager emoji: four, a surrogate pair
        {"\xff.tbl", u"\xdcff.tbl"},                                   // never in UTF-8
        {"\xc3", u"\xdcc3"},                                           // cut short
        {"\xc0\xaf", u"\xdcc0\xdcaf"},                                 // overlong '/'
        {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},                       // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},              // past U+10FFFF
        {"a\x80z", u"a\xdc80z"},                                       // a lone continuation byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of_name_bytes(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(name_bytes_of_text(c.text), c.bytes) << c.bytes;
    }
    // A lone surrogate that stands for no byte is written as U+FFFD.
    EXPECT_EQ(name_bytes_of_text(u"\xd800x"), "\xef\xbf\xbdx");
}

}  // namespace
}  // namespace pagerprog::test
