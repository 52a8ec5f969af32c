#include "ui/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "boards/board_kinds.h"
#include "ui/face_font.h"
#include "ui/form1_design.h"
#include "model/form1_model.h"

namespace pagerprog {

namespace {

QRect twips(int left, int top, int width, int height) {
    return {twips_to_pixels(left), twips_to_pixels(top), twips_to_pixels(width), twips_to_pixels(height)};
}

void add_line(QWidget* parent, const char* name, QRect place, const QColor& color) {
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setGeometry(place);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    line->lower();  // lines lie on the box's background, under the labels
}

}  // namespace

QString about_title(LinkKind link_kind) {
    const QString product = QString::fromLatin1(kVersionText.data(), 9);  // "KV730_NB "
    const std::string_view end = board_kind(link_kind).about_title_end;
    return product + QString::fromLatin1(end.data(), static_cast<qsizetype>(end.size()));
}

AboutBox::AboutBox(LinkKind link_kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About "));
    setFixedSize(twips_to_pixels(5640), twips_to_pixels(3960));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    setPalette(palette);

    add_label("lblTitle", about_title(link_kind), twips(855, 120, 4515, 285), face_font(Face::ArialBold, 12), Qt::white);
    add_label("lblVersion", QStringLiteral("Version 5.10(2016.8.25)"), twips(906, 483, 3888, 228),
              face_font(Face::CourierBold, 10.5), Qt::white)
        ->setAlignment(Qt::AlignCenter);
    add_label("lblDescription", QStringLiteral("(C) 2008-2016 the maker. All rights reserved."),
              twips(855, 795, 4335, 240), face_font(Face::Plain, 10.5), QColor(0x00, 0xFF, 0xFF));
    add_label("Label1",
              QStringLiteral("Worldwide:\nE-mail: ask your dealer\nWeb: ask your dealer"),
              twips(864, 1089, 4308, 732), face_font(Face::Plain, 10.5), Qt::black);
    QLabel* model = add_label("Label2", QStringLiteral(" This program can be used for model  KV730"),
                              twips(864, 2460, 4308, 540), face_font(Face::CourierBold, 10.5), Qt::red);
    model->setWordWrap(true);
    model->setFrameShape(QFrame::Box);
    model->setAutoFillBackground(true);
    QPalette grey = model->palette();
    grey.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    model->setPalette(grey);

    add_line(this, "Line1(1)", twips(72, 2654, 5564, 15), QColor(0x00, 0x00, 0x80));
    add_line(this, "Line1(0)", QRect(twips_to_pixels(96), twips_to_pixels(3206), twips_to_pixels(5549), 2), Qt::white);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(twips(2244, 3564, 1260, 345));
    ok->setFont(face_font(Face::ArialBold, 10.5));
    ok->setDefault(true);  // Enter; Esc rejects the dialog, which closes it the same way
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QLabel* AboutBox::add_label(const char* name, const QString& text, QRect place, const QFont& font,
                            const QColor& color) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace pagerprog
