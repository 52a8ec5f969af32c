#include <QCoreApplication>
#include <QtWidgets/QDialog>
