// The README's examples of pagerprog-cli, run as written against the
// simulated board: every command of a block that begins with
// "$ pagerprog-cli" and works on the board or on table files, with what the
// README shows after it as the expected output and `echo $?` as the expected
// exit status. Blocks that leave lines out ("...") and commands on files the
// README does not make (notes.txt and the files `show`, `diff` and `page`
// are shown on) are left to the reader.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include "cli_test_support.h"
#include "image/capcode.h"
#include "image/default_image.h"

namespace pagerprog::test {
namespace {

struct Command {
    QStringList arguments;  // after "pagerprog-cli"
    std::vector<std::string> shown;
    std::optional<int> status;  // from a following `echo $?`
};

struct Block {
    int line = 0;  // in README.md, for the failure messages
    std::vector<Command> commands;
    bool elided = false;
};

QString readme_text() {
    QFile file(QDir::cleanPath(QStringLiteral(PAGERPROG_TEST_DATA "/../../README.md")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// Words as the shell splits them: blanks apart, double quotes around a word
// with blanks.
QStringList shell_words(const QString& line) {
    QStringList words;
    static const QRegularExpression word(QStringLiteral(R"((?:"[^"]*"|[^\s"])+)"));
    for (const QRegularExpressionMatch& m : word.globalMatch(line)) words << QString(m.captured()).remove('"');
    return words;
}

std::vector<Block> cli_blocks(const QString& readme) {
    std::vector<Block> blocks;
    const QStringList lines = readme.split('\n');
    Block* open = nullptr;
    QString pending;  // a command continued with a backslash
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("```"))) {
            if (open) {
                open = nullptr;
            } else if (i + 1 < lines.size() && lines[i + 1].startsWith(QLatin1String("$ pagerprog-cli"))) {
                blocks.push_back({i + 2, {}, false});
                open = &blocks.back();
            } else {
                for (++i; i < lines.size() && !lines[i].startsWith(QLatin1String("```")); ++i) {
                }
            }
            continue;
        }
        if (!open) continue;
        if (!pending.isEmpty() || line.startsWith(QLatin1String("$ "))) {
            pending += line;
            if (pending.endsWith('\\')) {
                pending.chop(1);
                continue;
            }
            const QStringList words = shell_words(pending.mid(2));
            pending.clear();
            if (words.value(0) == QLatin1String("echo") && !open->commands.empty())
                open->commands.back().status = -2;  // its line of output is the status
            else
                open->commands.push_back({words.mid(1), {}, {}});
            continue;
        }
        if (line.trimmed() == QLatin1String("...")) open->elided = true;
        if (open->commands.empty()) continue;
        Command& last = open->commands.back();
        if (last.status == -2)
            last.status = line.toInt();
        else
            last.shown.push_back(line.toStdString());
    }
    return blocks;
}

bool runs_here(const Command& command) {
    // show, diff and page are shown on table files of other contents, which
    // the README does not make.
    static const QStringList board_and_files = {"read", "write", "verify", "set"};
    if (!board_and_files.contains(command.arguments.value(0))) return false;
    for (const QString& a : command.arguments)
        if (a.endsWith(QLatin1String(".txt"))) return false;
    return true;
}

class ReadmeExamples : public ::testing::Test {
protected:
    // bench.tbl as the README's series use it: capcode 1 = 1234, capcode 2 =
    // 500 enabled, on the default band.
    void SetUp() override {
        PagerImage bench = default_image();
        store_capcode(bench, 0, 1234);
        store_capcode(bench, 1, 500);
        bench.set_bits(capcode_base(1), 7, 1, 1);
        files.write_table("bench.tbl", bench);
    }

    ProgramRun run(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("PAGERPROG_RECORDS", files.path("records"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(files.path(""));
        process.start(QStringLiteral(PAGERPROG_CLI_EXE), arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    Files files;
};

TEST_F(ReadmeExamples, PrintWhatTheReadmeShows) {
    int run_commands = 0;
    for (const Block& block : cli_blocks(readme_text())) {
        if (block.elided) continue;
        // A block that shows a failed verify runs against a board whose
        // read-back differs from what it was given.
        bool shows_mismatch = false;
        for (const Command& c : block.commands)
            for (const std::string& line : c.shown) shows_mismatch |= line == "Verify Error!";
        const std::unique_ptr<UsbBoardSim> board = board_on_pty(
            files, default_image(), shows_mismatch ? UsbBoardFault::ChangedReadByte : UsbBoardFault::None);
        for (const Command& c : block.commands) {
            if (!runs_here(c)) continue;
            SCOPED_TRACE("README.md line " + std::to_string(block.line) + ": " +
                         c.arguments.join(' ').toStdString());
            QStringList arguments = c.arguments;
            arguments.replaceInStrings(QStringLiteral("/dev/ttyUSB0"), QString::fromStdString(board->port_path()));
            const ProgramRun result = run(arguments);
            ++run_commands;
            // Without `echo $?`, a verify mismatch ends with 1 as the README says.
            const bool mismatch = std::find(c.shown.begin(), c.shown.end(), "Verify Error!") != c.shown.end();
            EXPECT_EQ(result.status, c.status.value_or(mismatch ? 1 : 0)) << result.err;
            if (c.shown.empty()) continue;  // the README shows no output
            std::vector<std::string> printed = lines(result.out + result.err);
            EXPECT_EQ(printed, c.shown);
        }
    }
    EXPECT_GE(run_commands, 6);
}

// The test page examples are made on bench.tbl as the `set` example leaves it
// (a file the set example makes from the window's start-up settings).
TEST_F(ReadmeExamples, TheTestPageFollowsTheSetExample) {
    const std::vector<Block> blocks = cli_blocks(readme_text());
    const auto first_is = [](const Block& b, const QStringList& start) {
        return !b.commands.empty() && b.commands[0].arguments.mid(0, start.size()) == start;
    };
    const auto set = std::find_if(blocks.begin(), blocks.end(),
                                  [&](const Block& b) { return first_is(b, {"set", "bench.tbl", "--band"}); });
    const auto page = std::find_if(blocks.begin(), blocks.end(),
                                   [&](const Block& b) { return first_is(b, {"page", "bench.tbl"}); });
    ASSERT_NE(set, blocks.end());
    ASSERT_NE(page, blocks.end());
    ASSERT_TRUE(QFile::remove(files.path("bench.tbl")));
    ASSERT_EQ(run(set->commands[0].arguments).status, 0);
    ASSERT_GE(page->commands.size(), 2u);
    for (const Command& c : page->commands) {
        SCOPED_TRACE("README.md line " + std::to_string(page->line) + ": " + c.arguments.join(' ').toStdString());
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(lines(result.out + result.err), c.shown);
        EXPECT_TRUE(QFile::exists(files.path(c.arguments.last().toLatin1().constData())));
    }
}

}  // namespace
}  // namespace pagerprog::test
