#include "link/qt_event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace pagerprog {

void QtEventPump::process_events(int wait_ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (wait_ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(wait_ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace pagerprog
