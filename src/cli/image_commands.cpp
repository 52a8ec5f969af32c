#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "cli/commands.h"
#include "cli/image_listing.h"

namespace pagerprog::cli {

namespace {

struct Listed {
    OpenedTable opened;
    std::vector<ListedValue> values;
};

// Opens the file in a window of its own, as the technician would.
std::optional<Listed> list_file(const std::string& path, Console& console) {
    ConsoleMessages messages(console);
    TableSession window(messages);
    Listed listed{window.open(path), {}};
    if (!listed.opened.result.ok) {
        console.complaint(path + ": " + listed.opened.result.error);
        return std::nullopt;
    }
    listed.values = list_image(window.model(), listed.opened.as_stored);
    return listed;
}

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string json_text(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented).trimmed().toStdString();
}

std::size_t widest_name(const auto& items) {
    std::size_t width = 0;
    for (const auto& item : items) width = std::max(width, item.name.size());
    return width;
}

}  // namespace

ExitStatus run_show(const std::string& path, Format format, Console& console) {
    const auto listed = list_file(path, console);
    if (!listed) return ExitStatus::Failed;
    const PagerImage& image = listed->opened.as_stored;
    const int from_file = listed->opened.result.bytes_read;

    if (format == Format::Json) {
        QJsonObject fields;
        for (const ListedValue& v : listed->values) fields.insert(q(v.name), q(v.value));
        QJsonArray bytes;
        for (const std::uint8_t byte : image.bytes()) bytes.append(byte);
        console.result(json_text(QJsonObject{{"file", q(path)},
                                             {"image_bytes_in_file", from_file},
                                             {"fields", fields},
                                             {"bytes", bytes}}));
        return ExitStatus::Success;
    }
    console.result("file " + path);
    if (from_file < kImageSize)
        console.result("(the file holds " + std::to_string(from_file) + " of the " + std::to_string(kImageSize) +
                       " image bytes; the others are those the window starts with)");
    const std::size_t width = widest_name(listed->values);
    for (const ListedValue& v : listed->values) console.result(padded(v.name, width) + visible(v.value));
    console.result("");
    console.result(hex_dump(image));
    return ExitStatus::Success;
}

ExitStatus run_diff(const std::string& path_a, const std::string& path_b, Format format, Console& console) {
    const auto a = list_file(path_a, console);
    const auto b = list_file(path_b, console);
    if (!a || !b) return ExitStatus::Failed;
    const std::vector<Difference> found =
        differences(a->values, a->opened.as_stored, b->values, b->opened.as_stored);

    if (format == Format::Json) {
        QJsonArray list;
        for (const Difference& d : found) list.append(QJsonObject{{"name", q(d.name)}, {"a", q(d.a)}, {"b", q(d.b)}});
        console.result(json_text(QJsonObject{{"a", q(path_a)}, {"b", q(path_b)}, {"differences", list}}));
    } else {
        for (const std::string& line : difference_lines(found)) console.result(line);
    }
    return found.empty() ? ExitStatus::Success : ExitStatus::Refused;
}

}  // namespace pagerprog::cli
