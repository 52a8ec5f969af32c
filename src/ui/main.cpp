// pagerprog: the pager programmer's main window.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

#include "files/qt_native_file_name.h"
#include "ui/deferred_icon_style.h"
#include "ui/form1.h"
#include "ui/programmer.h"
#include "version/version.h"

namespace {

void describe_options(QCommandLineParser& parser) {
    parser.setApplicationDescription("Pager programmer");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"port", "Also look for the programming board on this serial device.", "path"});
    parser.addOption({"records", "Keep the records (production log, backups) in this folder instead of the "
                                 "per-user one.", "dir"});
    parser.addOption({"trace", "Write every exchange with the board to this file, one line each.", "file"});
}

// --help and --version are answered before the application object exists,
// which needs a display: both work over ssh and in scripts. The exit status,
// or nothing when the window is to start.
// The arguments as text that gives each file name's bytes back exactly,
// valid UTF-8 or not.
QStringList arguments_of(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << pagerprog::text_of_native_name(argv[i]);
    return arguments;
}

std::optional<int> answer_without_window(int argc, char** argv) {
    const QStringList arguments = arguments_of(argc, argv);
    QCommandLineParser parser;
    describe_options(parser);
    // Options of Qt's own (-platform, -style) are not known here; the full
    // parse after the application object has taken them says what is wrong.
    if (!parser.parse(arguments)) return std::nullopt;
    if (parser.isSet("version")) {
        std::puts("pagerprog " PAGERPROG_VERSION);
        return 0;
    }
    if (!parser.isSet("help")) return std::nullopt;
    // Without an application object Qt cannot know the program's name.
    std::fputs(parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("pagerprog")).toLocal8Bit().constData(),
               stdout);
    return 0;
}

// Serial devices the system does not list (a simulated board's
// pseudo-terminal, an adapter on a bench), given as --port PATH; the records
// folder given as --records DIR, the wire trace as --trace FILE. The
// arguments are those the application object has left (it takes Qt's own).
pagerprog::ProgrammerBackends backends_of(int argc, char** argv) {
    QCommandLineParser parser;
    describe_options(parser);
    parser.process(arguments_of(argc, argv));
    pagerprog::ProgrammerBackends backends;
    for (const QString& p : parser.values("port")) backends.extra_ports.push_back(pagerprog::native_name_of_text(p));
    backends.records_folder = parser.value("records");
    backends.trace_file = pagerprog::native_name_of_text(parser.value("trace"));
    return backends;
}

// The start-up benchmark times the program from its start to its shown
// window; then no message may wait for a click.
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

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = answer_without_window(argc, argv)) return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(PAGERPROG_VERSION));
    pagerprog::defer_style_icons(app);
    const bool exit_when_shown = qEnvironmentVariableIsSet("PAGERPROG_EXIT_WHEN_SHOWN");
    std::unique_ptr<StderrMessages> bench_messages;
    if (exit_when_shown) bench_messages = std::make_unique<StderrMessages>();

    const pagerprog::ProgrammerBackends backends = backends_of(argc, argv);
    pagerprog::Form1 form1(pagerprog::kBuildLinkKind, bench_messages.get());
    pagerprog::Programmer programmer(form1, backends);
    form1.load();
    form1.showMaximized();
    if (exit_when_shown) {
        QTimer::singleShot(0, [] {
            std::puts("shown");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    return QApplication::exec();
}
