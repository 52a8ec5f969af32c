#include "cli/labels_command.h"

#include <QByteArray>

#include <cstdint>
#include <span>

#include "cli/series_ledger.h"
#include "labels/handover_sheet.h"
#include "labels/label_files.h"
#include "labels/label_layout.h"
#include "labels/label_svg.h"
#include "labels/qt_handover_printing.h"
#include "labels/qt_label_printing.h"
#include "ledger/customer_list.h"

namespace pagerprog::cli {

namespace {

using labels::OutputKind;

std::span<const std::uint8_t> bytes_of(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Says why `path` was not written; true when it was.
bool written(const std::string& path, OutputKind kind, std::span<const std::uint8_t> bytes, Console& console) {
    if (const auto why = labels::write_output(path, kind, bytes)) {
        console.complaint(path + ": " + *why);
        return false;
    }
    return true;
}

std::string what_was_asked(const LabelsCommand& command) {
    const labels::LabelFilter& filter = command.filter;
    std::string text = filter.series.empty() ? "the ledger" : "series " + filter.series;
    if (!command.plan.empty()) text += " dealt from " + command.plan;
    if (!filter.from.empty()) text += " from " + filter.from;
    return text;
}

// A PNG and an SVG for each label, for a label printer's own software.
ExitStatus write_label_files(const std::string& folder, const std::vector<Dealing>& pagers,
                             const std::vector<labels::LabelDrawing>& drawings, Console& console) {
    if (const auto why = labels::make_output_folder(folder)) {
        console.complaint(folder + ": " + *why);
        return ExitStatus::Failed;
    }
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const std::string png = folder + labels::label_file_name(number, pagers[i].serial, OutputKind::Png);
        const std::string svg = folder + labels::label_file_name(number, pagers[i].serial, OutputKind::Svg);
        if (!written(png, OutputKind::Png, bytes_of(labels::label_png(drawings[i])), console) ||
            !written(svg, OutputKind::Svg, bytes_of(labels::label_svg(drawings[i])), console))
            return ExitStatus::Failed;
    }
    console.result(std::to_string(drawings.size()) + " labels, a PNG and an SVG each, in " + folder);
    return ExitStatus::Success;
}

}  // namespace

ExitStatus run_labels(const LabelsCommand& given, Console& console) {
    LabelsCommand command = given;
    if (!command.plan.empty()) {
        auto list = read_customer_list(command.plan);
        if (const auto* why = std::get_if<std::string>(&list)) {
            console.complaint(*why);
            return ExitStatus::Failed;
        }
        command.filter.plan = std::get<std::vector<ListedPager>>(std::move(list));
    }
    std::vector<Dealing> pagers;
    try {
        pagers = labels::pagers_to_label(open_records_ledger(command.records.folder, console)->dealings(""), command.filter);
    } catch (const LedgerError& error) {
        console.complaint(error.what());
        return ExitStatus::Failed;
    }
    if (const auto missing = labels::serials_not_found(pagers, command.filter); !missing.empty()) {
        console.complaint("no passed pager with serial " + missing.front() + " in " + what_was_asked(command));
        return ExitStatus::Refused;
    }
    if (pagers.empty()) {
        console.complaint("no passed pager in " + what_was_asked(command) + ": no label to make");
        return ExitStatus::Refused;
    }
    std::vector<labels::LabelText> texts;
    for (const Dealing& pager : pagers) texts.push_back(labels::label_text(pager));
    labels::LabelsLayout laid = labels::lay_out_labels(texts, command.sheet.label);
    if (!laid.refusal.empty()) {
        console.complaint(laid.refusal);
        return ExitStatus::Refused;
    }
    if (labels::names_folder(command.output)) return write_label_files(command.output, pagers, laid.drawings, console);

    const labels::LabelRun run{command.sheet, command.skipped, std::move(laid.drawings)};
    if (!written(command.output, OutputKind::Pdf, bytes_of(labels::labels_pdf(run)), console)) return ExitStatus::Failed;
    const int pages = labels::pages_for(run.sheet, static_cast<int>(run.labels.size()), run.skipped);
    const std::string paper = run.sheet.is_roll() ? "a roll of " + labels::size_text(run.sheet.label)
                                                  : std::to_string(pages) + " sheets of " + run.sheet.name;
    console.result(std::to_string(run.labels.size()) + " labels on " + paper + ": " + command.output);
    return ExitStatus::Success;
}

ExitStatus run_handover(const HandoverCommand& command, Console& console) {
    std::vector<Dealing> dealings;
    try {
        dealings = open_records_ledger(command.records.folder, console)->dealings(command.series);
    } catch (const LedgerError& error) {
        console.complaint(error.what());
        return ExitStatus::Failed;
    }
    const labels::HandoverSheet sheet = labels::handover_sheet(command.series, dealings);
    if (sheet.rows.empty()) {
        console.complaint("series " + command.series + " has no passed pager: no hand-over sheet to make");
        return ExitStatus::Refused;
    }
    if (!written(command.output, OutputKind::Pdf, bytes_of(labels::handover_pdf(sheet)), console)) return ExitStatus::Failed;
    console.result("hand-over sheet of series " + command.series + ", " + std::to_string(sheet.rows.size()) +
                   " pagers: " + command.output);
    return ExitStatus::Success;
}

}  // namespace pagerprog::cli
