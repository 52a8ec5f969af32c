// pagerprog: the pager programmer's main window.
#include <QApplication>
#include <QCommandLineParser>

#include "operations/programmer.h"
#include "ui/form1.h"

namespace {

// Serial devices the system does not list (a simulated board's
// pseudo-terminal, an adapter on a bench), given as --port PATH.
std::vector<std::string> extra_ports(const QApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Pager programmer");
    parser.addHelpOption();
    parser.addOption({"port", "Also look for the programming board on this serial device.", "path"});
    parser.process(app);
    std::vector<std::string> ports;
    for (const QString& p : parser.values("port")) ports.push_back(p.toStdString());
    return ports;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    pagerprog::ProgrammerBackends backends;
    backends.extra_ports = extra_ports(app);
    pagerprog::Form1 form1(pagerprog::kBuildLinkKind);
    pagerprog::Programmer programmer(form1, backends);
    form1.load();
    form1.showMaximized();
    return QApplication::exec();
}
