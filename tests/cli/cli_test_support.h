#pragma once
// Running pagerprog-cli as a technician's script does (a subprocess with
// arguments, standard input and an exit status) and in-process with string
// streams; table files written byte by byte; simulated boards on
// pseudo-terminals.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "boards/board_kinds.h"
#include "boards/qt_machine_parts.h"
#include "boardsim/usb_board_sim.h"
#include "cli/cli_app.h"
#include "cli/console.h"
#include "image/pager_image.h"

namespace pagerprog::test {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The built program, given arguments and what is typed at it.
inline ProgramRun run_program(const QStringList& arguments, const QByteArray& typed = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PAGERPROG_CLI_EXE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(typed);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// The same command line run in this process, its terminal made of strings.
struct InProcess {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    cli::Console console{out, err, in, false, false};

    int run(const QStringList& arguments) {
        QStringList all{cli::kProgramName};
        all += arguments;
        return cli::run_cli(all, console);
    }
};

// A folder for the files of one test.
class Files {
public:
    Files() { EXPECT_TRUE(dir_.isValid()); }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    std::string std_path(const char* name) const { return path(name).toStdString(); }

    QString write(const char* name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path(name);
    }
    // A table file: the image, then the band position and multiplier bytes.
    QString write_table(const char* name, const PagerImage& image, std::uint8_t band = 4, std::uint8_t mutl = 1) const {
        QByteArray bytes(reinterpret_cast<const char*>(image.bytes().data()), kImageSize);
        bytes.append(static_cast<char>(band));
        bytes.append(static_cast<char>(mutl));
        return write(name, bytes);
    }
    QByteArray read(const char* name) const { return read_path(path(name)); }
    static QByteArray read_path(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static PagerImage image_of(const QByteArray& bytes) {
        PagerImage image;
        for (int i = 0; i < kImageSize && i < bytes.size(); ++i) image[i] = static_cast<std::uint8_t>(bytes[i]);
        return image;
    }

private:
    QTemporaryDir dir_;
};

// A simulated board on a new pseudo-terminal, reachable under a name of its own.
inline std::unique_ptr<UsbBoardSim> board_on_pty(const Files& files, const PagerImage& pager,
                                                 UsbBoardFault fault = UsbBoardFault::None,
                                                 const char* name = "board") {
    UsbBoardSimOptions options;
    options.pager = pager;
    options.fault = fault;
    options.programming_ms = 20;
    options.link_path = files.std_path(name);
    return UsbBoardSim::on_new_pty(options);
}

// A board of `link` on the parts a test hands in, made through the program's
// own table of boards.
inline std::unique_ptr<Board> board_of_parts(LinkKind link, MachineParts::Given parts, PagerImage& working,
                                             MessageSink& messages, ProgressView& progress) {
    return board_kind(link).make_board(std::make_unique<MachineParts>(messages, std::move(parts)),
                                       BoardViews{working, messages, progress});
}

// The image each write frame carried, in order.
inline std::vector<PagerImage> images_written(const UsbBoardSim& board) {
    std::vector<PagerImage> images;
    for (const Frame& frame : board.received_frames()) {
        if (frame.size() < 15 + kImageSize || frame[10] != 'A' || frame[11] != 'S') continue;
        PagerImage image;
        for (int i = 0; i < kImageSize; ++i) image[i] = frame[static_cast<std::size_t>(15 + i)];
        images.push_back(image);
    }
    return images;
}

// Answers each wait for Enter with a line, after a step of the technician's
// (fixing a cable, swapping a pager); "q" stops the series.
class Technician final : public std::streambuf {
public:
    struct Turn {
        std::function<void()> before;
        std::string line;
    };
    explicit Technician(std::vector<Turn> turns) : turns_(std::move(turns)) {}

protected:
    int_type underflow() override {
        if (next_ == turns_.size()) return traits_type::eof();
        Turn& turn = turns_[next_++];
        if (turn.before) turn.before();
        current_ = turn.line + "\n";
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(current_[0]);
    }

private:
    std::vector<Turn> turns_;
    std::size_t next_ = 0;
    std::string current_;
};

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

}  // namespace pagerprog::test
