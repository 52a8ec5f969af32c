#pragma once
// What independent tools read in a PDF or a picture: poppler's pdftoppm and
// pdftotext, and zbarimg for the barcodes. The program's own reading is
// never the judge of its own output.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pagerprog::test {

struct ToolRun {
    int status = -1;
    std::string out;
};

inline ToolRun run_tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString() << " is missing (scripts/deps installs it)";
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString()};
}

// The pages of `pdf` as PNG pictures at `dpi`, in `folder`, in page order.
inline QStringList pages_as_pictures(const QString& pdf, const QString& folder, int dpi = 200) {
    const ToolRun made = run_tool("pdftoppm", {"-r", QString::number(dpi), "-png", pdf, folder + "/page"});
    EXPECT_EQ(made.status, 0);
    QStringList pictures;
    for (const QString& name : QDir(folder).entryList({"page*.png"}, QDir::Files, QDir::Name))
        pictures << folder + "/" + name;
    return pictures;
}

// Every barcode zbarimg finds in the pictures, one text each, sorted.
inline std::vector<std::string> decoded_barcodes(const QStringList& pictures) {
    std::vector<std::string> texts;
    for (const QString& picture : pictures) {
        // zbarimg exits with 4 from a picture that holds no barcode.
        const ToolRun read = run_tool("zbarimg", {"--raw", "-q", picture});
        EXPECT_TRUE(read.status == 0 || read.status == 4) << picture.toStdString();
        std::size_t start = 0;
        for (std::size_t end; (end = read.out.find('\n', start)) != std::string::npos; start = end + 1)
            if (end > start) texts.push_back(read.out.substr(start, end - start));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The text of the PDF as pdftotext reads it.
inline std::string pdf_text(const QString& pdf) {
    const ToolRun read = run_tool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_EQ(read.status, 0);
    return read.out;
}

inline int pdf_pages(const QString& pdf) {
    const ToolRun info = run_tool("pdfinfo", {pdf});
    const std::size_t at = info.out.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.out.substr(at + 6));
}

}  // namespace pagerprog::test
