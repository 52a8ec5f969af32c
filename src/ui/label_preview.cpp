/*
 * Shows print previews of pager labels and of a series' hand-over sheet. Each public function
 * first checks that there is something to print. When there is nothing, it reports through the
 * message sink and returns. Otherwise it hands show_preview a lambda that sets up the pages and
 * paints onto whatever printer the preview dialog supplies. The preview emits paintRequested
 * whenever it needs its pages, including for printing, so everything the lambda captures must stay
 * alive until exec() returns.
 */
#include "ui/label_preview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include "labels/handover_sheet.h"
#include "labels/label_layout.h"
#include "labels/label_selection.h"
#include "labels/qt_handover_printing.h"
#include "labels/qt_label_printing.h"

namespace pagerprog {

namespace {

// Shows the preview of what `paint` draws on the printer; its Print button
// opens the printer dialog.
template <typename Paint>
void show_preview(const QString& title, QWidget* parent, Paint paint) {
    QPrintPreviewDialog preview(parent);
    preview.setObjectName(QStringLiteral("dlgPrintPreview"));
    preview.setWindowTitle(title);
    // Capturing paint by reference holds because exec() blocks until the dialog closes. The dialog
    // as context object drops the connection with it.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* printer) { paint(*printer); });
    preview.exec();
}

}  // namespace

void preview_labels(const std::vector<Dealing>& pagers, const std::string& what, MessageSink& messages,
                    QWidget* parent) {
    // Only the pagers this selection returns get labels. An empty result ends with an information
    // message and no dialog.
    const std::vector<Dealing> passed = labels::pagers_to_label(pagers, {});
    if (passed.empty()) {
        messages.message("no passed pager in " + what + ": no label to make", MessageSink::Icon::Information);
        return;
    }
    std::vector<labels::LabelText> texts;
    for (const Dealing& pager : passed) texts.push_back(labels::label_text(pager));
    // The first known sheet is the default kind the header promises.
    const labels::Sheet sheet = labels::known_sheets().front();
    labels::LabelsLayout laid = labels::lay_out_labels(texts, sheet.label);
    // A non-empty refusal means the label texts could not be laid out on this sheet, so nothing is
    // previewed.
    if (!laid.refusal.empty()) {
        messages.message(laid.refusal, MessageSink::Icon::Warning);
        return;
    }
    // The drawings are moved into the run, which the paint lambda reads by reference on every
    // paint request.
    const labels::LabelRun run{sheet, 0, std::move(laid.drawings)};
    show_preview(QStringLiteral("Labels of ") + QString::fromStdString(what), parent, [&](QPrinter& printer) {
        // Page setup comes before painting on each request, so every repaint and the final print
        // get the sheet's page size.
        labels::use_sheet_pages(printer, run.sheet);
        labels::paint_labels(printer, run);
    });
}

void preview_handover(const std::string& series, const std::vector<Dealing>& dealings, MessageSink& messages,
                      QWidget* parent) {
    // A sheet without rows means the series has no passed pager.
    const labels::HandoverSheet sheet = labels::handover_sheet(series, dealings);
    if (sheet.rows.empty()) {
        messages.message("series " + series + " has no passed pager: no hand-over sheet to make",
                         MessageSink::Icon::Information);
        return;
    }
    show_preview(QString::fromStdString(sheet.title), parent, [&](QPrinter& printer) {
        labels::use_handover_pages(printer);
        labels::paint_handover(printer, sheet);
    });
}

}  // namespace pagerprog
