// pagerprog-bare-window: the yardstick of the start-up figure. The same Qt as
// the programmer, an empty main window shown maximized, and no program code:
// what any Qt window costs on this machine, measured in the same run, so the
// programmer's start-up is judged as a ratio rather than against a fixed time
// that a loaded machine would break. It pauses as long as the programmer's
// calibration, at the same point (window made, not yet shown), so what runs
// beside that pause (the loading of Qt's plugins and fonts) counts the same
// in both.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    window.showMaximized();
    // Answers the bench's request as the programmer does.
    if (qEnvironmentVariableIsSet("PAGERPROG_EXIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, [] {
            std::puts("shown");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    return QApplication::exec();
}
