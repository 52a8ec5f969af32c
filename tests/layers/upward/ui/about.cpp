#include <QPushButton>
#include <QtPrintSupport/QPrinter>
