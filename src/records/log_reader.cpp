#include "records/log_reader.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <map>

#include "files/file_kind.h"
#include "files/regular_file.h"
#include "records/csv.h"

namespace pagerprog {

namespace {

// Far beyond any bench's years of lines; a file larger than this is read
// this far, as a log cut short would be.
constexpr std::size_t kLongestLog = std::size_t{1} << 30;

using Columns = std::map<std::string, std::size_t, std::less<>>;

Columns columns_of(const std::vector<std::string>& names) {
    Columns columns;
    for (std::size_t i = 0; i < names.size(); ++i) columns.emplace(names[i], i);
    return columns;
}

// A header names at least the time and the operation, wherever they stand.
bool is_header(const std::vector<std::string>& fields) {
    const auto names = [&](const std::string& column) {
        return std::find(fields.begin(), fields.end(), column) != fields.end();
    };
    return names("time") && names("operation");
}

// A field of one line, read by its column's name; what fails is said in `why`.
class LineFields {
public:
    LineFields(const std::vector<std::string>& fields, const Columns& columns) : fields_(fields), columns_(columns) {}

    std::string text(std::string_view column) const {
        const auto it = columns_.find(column);
        return it == columns_.end() ? std::string() : fields_[it->second];
    }

    std::optional<std::int32_t> number(std::string_view column, std::int32_t highest) {
        const std::string t = text(column);
        if (t.empty()) return 0;
        std::int32_t value = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
        if (ec != std::errc() || end != t.data() + t.size() || value < 0 || value > highest)
            return fail(std::string(column) + " is not a number from 0 to " + std::to_string(highest));
        return value;
    }

    std::optional<bool> on_off(std::string_view column) {
        const std::string t = text(column);
        if (t == "on") return true;
        if (t == "off" || t.empty()) return false;
        return fail(std::string(column) + " is neither on nor off");
    }

    std::optional<std::array<bool, 2>> raised(std::string_view column) {
        const std::string t = text(column);
        if (t.empty()) return std::array<bool, 2>{};
        if (t == "1") return std::array<bool, 2>{true, false};
        if (t == "2") return std::array<bool, 2>{false, true};
        if (t == "1,2") return std::array<bool, 2>{true, true};
        return fail(std::string(column) + " is not 1, 2 or 1,2");
    }

    const std::string& why() const { return why_; }

private:
    std::nullopt_t fail(std::string why) {
        if (why_.empty()) why_ = std::move(why);
        return std::nullopt;
    }

    const std::vector<std::string>& fields_;
    const Columns& columns_;
    std::string why_;
};

constexpr std::int32_t kCapcodeBits23 = 0x7FFFFF;

std::optional<LogRecord> record_of(LineFields& f) {
    LogRecord r;
    r.time = f.text("time");
    r.operation = f.text("operation");
    r.result = f.text("result");
    r.link = f.text("link");
    r.port = f.text("port");
    bool readable = true;
    for (int k = 0; k < kCapcodeCount; ++k) {
        const std::string n = std::to_string(k + 1);
        const auto value = f.number("capcode" + n, kCapcodeBits23);
        const auto enabled = f.on_off("enabled" + n);
        readable = readable && value && enabled;
        if (value && enabled) r.capcodes[static_cast<std::size_t>(k)] = {*value, *enabled};
    }
    r.frequency = f.text("frequency");
    r.band = f.text("band");
    const auto baud = f.number("baud", 1'000'000);
    r.table_file = f.text("table_file");
    r.image_hash = f.text("image_hash");
    const auto raised = f.raised("auto_increase");
    r.report = f.text("report");
    if (!readable || !baud || !raised) return std::nullopt;
    if (r.time.empty() || r.operation.empty()) return std::nullopt;
    r.baud = *baud;
    r.auto_increase = *raised;
    return r;
}

std::string_view without_line_end(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

LogReading parse_log(std::string_view text) {
    LogReading log;
    std::vector<std::string> names = log_columns();
    Columns columns = columns_of(names);
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = without_line_end(text.substr(start, end - start));
        start = end + 1;
        ++number;
        if (line.empty()) continue;
        const auto fields = parse_csv_line(line);
        if (!fields) {
            log.skipped.push_back({number, "a quote is not closed where the line ends"});
            continue;
        }
        if (is_header(*fields)) {
            names = *fields;
            columns = columns_of(names);
            continue;
        }
        if (fields->size() != names.size()) {
            log.skipped.push_back({number, std::to_string(fields->size()) + " fields where the header names " +
                                               std::to_string(names.size())});
            continue;
        }
        LineFields line_fields(*fields, columns);
        if (auto record = record_of(line_fields)) {
            log.records.push_back(std::move(*record));
        } else {
            log.skipped.push_back({number, line_fields.why().empty() ? "no time or no operation" : line_fields.why()});
        }
    }
    return log;
}

LogReading read_log_file(const std::string& path) {
    // Read as every file is (files/regular_file.h): a FIFO or a device put
    // in the log's place is refused, never waited on nor read without end.
    const FileHead file = read_file_head(path, kLongestLog);
    if (!file.ok && file.error == system_reason(ENOENT)) return {};
    if (!file.ok) {
        LogReading failed;
        failed.error = path + ": cannot be read: " + file.error;
        return failed;
    }
    return parse_log({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()});
}

std::vector<LogRecord> last_records(const LogReading& log, std::size_t count) {
    const std::size_t from = log.records.size() > count ? log.records.size() - count : 0;
    return {log.records.begin() + static_cast<std::ptrdiff_t>(from), log.records.end()};
}

std::optional<SeriesPoint> series_continuation(const LogReading& log, std::string_view table_file) {
    for (auto it = log.records.rbegin(); it != log.records.rend(); ++it) {
        if (!it->in_series() || !it->ok() || it->table_file != table_file) continue;
        SeriesPoint point{*it, {}, it->auto_increase};
        for (std::size_t k = 0; k < 2; ++k) point.next[k] = it->capcodes[k].value + (it->auto_increase[k] ? 1 : 0);
        return point;
    }
    return std::nullopt;
}

}  // namespace pagerprog
