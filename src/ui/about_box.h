#pragma once
// frmAbout: the product line, version, the maker's notice and the pager model.

#include <QDialog>

#include "link/link_kind.h"

class QLabel;

namespace pagerprog {

// "KV730_NB " followed by "(USB) Pager Programmer", or by " Pager Programmer"
// in the parallel-port build.
QString about_title(LinkKind link_kind);

class AboutBox final : public QDialog {
    Q_OBJECT
public:
    AboutBox(LinkKind link_kind, QWidget* parent);

private:
    QLabel* add_label(const char* name, const QString& text, QRect place, const QFont& font, const QColor& color);
};

}  // namespace pagerprog
