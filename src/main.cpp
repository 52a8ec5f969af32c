// pagerprog: the pager programmer's main window.
#include <QApplication>

#include "ui/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    pagerprog::Form1 form1(pagerprog::kBuildLinkKind);
    form1.load();
    form1.showMaximized();
    return QApplication::exec();
}
