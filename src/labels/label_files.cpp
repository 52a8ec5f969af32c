/*
 * Writes a label output through OutputFile, giving it a test on a file's first bytes for each kind
 * and a description of what that kind holds. It also builds the names of the files in a folder
 * output. write_output returns the first reason from open, write or finish, so nothing is written
 * after a refused open.
 */
#include "labels/label_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "files/output_file.h"
#include "files/safe_save.h"

namespace pagerprog::labels {

namespace {

bool starts_with(std::span<const std::uint8_t> head, const char* mark) {
    const std::size_t size = std::strlen(mark);
    return head.size() >= size && std::memcmp(head.data(), mark, size) == 0;
}

OutputRules rules_of(OutputKind kind) {
    OutputRules rules;
    switch (kind) {
        case OutputKind::Pdf:
            rules.holds_ours = [](auto head) { return starts_with(head, "%PDF-"); };
            rules.what_it_holds = "a PDF file";
            break;
        case OutputKind::Png:
            rules.holds_ours = [](auto head) { return starts_with(head, "\x89PNG\r\n\x1a\n"); };
            rules.what_it_holds = "a PNG picture";
            break;
        case OutputKind::Svg:
            // An SVG file may open with an XML declaration or directly with its root element, so
            // either start counts as ours.
            rules.holds_ours = [](auto head) { return starts_with(head, "<?xml") || starts_with(head, "<svg"); };
            rules.what_it_holds = "an SVG picture";
            break;
    }
    return rules;
}

const char* extension(OutputKind kind) {
    switch (kind) {
        case OutputKind::Pdf: return ".pdf";
        case OutputKind::Png: return ".png";
        case OutputKind::Svg: return ".svg";
    }
    return "";
}

}  // namespace

std::optional<std::string> write_output(const std::string& path, OutputKind kind, std::span<const std::uint8_t> bytes) {
    OutputFile file;
    if (auto why = file.open(path, rules_of(kind))) return why;
    if (auto why = file.write(bytes)) return why;
    return file.finish();
}

bool names_folder(const std::string& output) { return !output.empty() && output.back() == '/'; }

std::string label_file_name(int number, const std::string& serial, OutputKind kind) {
    char name[32];
    // The number is padded to three digits: 3 gives "label-003", while 1234 gives "label-1234".
    std::snprintf(name, sizeof name, "label-%03d", number);
    std::string text = name;
    std::string kept;
    // Every other character is dropped, so the serial "SN 42/7" becomes "SN427". A serial made
    // only of dropped characters adds no "-" part.
    for (const char c : serial)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') kept += c;
    if (!kept.empty()) text += "-" + kept;
    return text + extension(kind);
}

std::optional<std::string> make_output_folder(const std::string& folder) { return make_folders(folder); }

}  // namespace pagerprog::labels
