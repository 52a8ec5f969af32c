// pagerprog-screenshots: the pictures of the main window's two pages that the
// README shows. The window is made as pagerprog makes it (the window, its
// board and its start-up with a fresh folder of user files), given the size
// of a small screen, and each page is grabbed into a PNG file of OUT_DIR:
// screenshot-code.png and screenshot-status.png. scripts/screenshots runs it
// on a virtual display with a fixed set of fonts.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include "model/form1_model.h"
#include "ui/deferred_icon_style.h"
#include "ui/form1.h"
#include "ui/programmer.h"

namespace {

// The size of the pictures: a window maximized on a 1024 x 768 screen, less
// a panel.
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 720;

// A message at start-up (no board plugged in, say) goes to the terminal, not
// into a box that would wait for a click and cover the window.
class StderrMessages final : public pagerprog::MessageSink {
public:
    void message(std::string_view text, Icon) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    bool ask_yes_no(std::string_view text) override {
        message(text, Icon::None);
        return false;
    }
};

struct Shot {
    pagerprog::Page page;
    const char* file_name;
};

constexpr Shot kShots[] = {
    {pagerprog::Page::CodeAndFeatures, "screenshot-code.png"},
    {pagerprog::Page::AlertAndStatus, "screenshot-status.png"},
};

bool save_page(pagerprog::Form1& form1, const Shot& shot, const QDir& out_dir) {
    form1.model().choose_page(shot.page);
    QApplication::processEvents();
    const QString path = out_dir.filePath(QString::fromLatin1(shot.file_name));
    if (!form1.grab().save(path, "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: pagerprog-screenshots OUT_DIR\n");
        return 2;
    }
    const QDir out_dir(arguments.at(1));
    pagerprog::defer_style_icons(app);

    // No default.tbl of the technician's: the pages show the settings of a
    // first start, and the records go nowhere they would stay.
    QTemporaryDir user_files;
    pagerprog::ProgrammerBackends backends;
    backends.records_folder = user_files.filePath(QStringLiteral("records"));
    StderrMessages messages;
    pagerprog::Form1 form1(pagerprog::kBuildLinkKind, &messages);
    pagerprog::Programmer programmer(form1, backends);
    form1.load(user_files.path().toStdString());
    form1.resize(kWindowWidth, kWindowHeight);
    form1.show();
    QApplication::processEvents();

    for (const Shot& shot : kShots)
        if (!save_page(form1, shot, out_dir)) return 1;
    return 0;
}
