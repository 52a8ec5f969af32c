#include "records/log_reader.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <functional>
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

// What one line of the log is, read under the header in force: the one rule
// both the whole read and the read from the end go by.
struct LineReading {
    enum Kind { Empty, Header, Record, Skipped } kind = Empty;
    std::vector<std::string> fields;  // a header's names
    LogRecord record;
    std::string why;
};

LineReading read_line(std::string_view raw, std::size_t name_count, const Columns& columns) {
    LineReading read;
    const std::string_view line = without_line_end(raw);
    if (line.empty()) return read;
    auto fields = parse_csv_line(line);
    read.kind = LineReading::Skipped;
    if (!fields) {
        read.why = "a quote is not closed where the line ends";
        return read;
    }
    if (is_header(*fields)) {
        read.kind = LineReading::Header;
        read.fields = std::move(*fields);
        return read;
    }
    if (fields->size() != name_count) {
        read.why = std::to_string(fields->size()) + " fields where the header names " + std::to_string(name_count);
        return read;
    }
    LineFields line_fields(*fields, columns);
    if (auto record = record_of(line_fields)) {
        read.kind = LineReading::Record;
        read.record = std::move(*record);
    } else {
        read.why = line_fields.why().empty() ? "no time or no operation" : line_fields.why();
    }
    return read;
}

// Whole lines of an open file, from its end back to its start, read a block
// at a time: a line's text stays only until the one above it is asked for.
// Lines are what the whole read splits the text into: a line break at the
// very end ends the last line and starts none.
class LinesFromTheEnd {
public:
    explicit LinesFromTheEnd(const OpenedFile& file) : file_(file), block_start_(file.size) {}

    // The next line up and the offset it starts at; false above the first
    // line or when a read fails (`error` then says why).
    bool previous(std::string& line, std::int64_t& start) {
        while (!done_) {
            if (const std::size_t cut = pending_.rfind('\n'); cut != std::string::npos) {
                return hand_out(cut + 1, line, start);
            }
            if (block_start_ == 0) {
                done_ = true;
                return hand_out(0, line, start);
            }
            if (!read_block()) return false;
        }
        return false;
    }
    const std::string& error() const { return error_; }

private:
    bool hand_out(std::size_t from, std::string& line, std::int64_t& start) {
        line.assign(pending_, from);
        start = block_start_ + static_cast<std::int64_t>(from);
        pending_.resize(from == 0 ? 0 : from - 1);
        return true;
    }
    bool read_block() {
        const std::int64_t from = std::max<std::int64_t>(0, block_start_ - kBlock);
        std::string block;
        if (!read_piece(file_, from, static_cast<std::size_t>(block_start_ - from), block, error_)) {
            done_ = true;
            return false;
        }
        const bool at_end = block_start_ == file_.size;
        block_start_ = from;
        pending_.insert(0, block);
        if (at_end && !pending_.empty() && pending_.back() == '\n') pending_.pop_back();
        return true;
    }

    static constexpr std::int64_t kBlock = 64 * 1024;
    const OpenedFile& file_;
    std::int64_t block_start_;  // the file's offset of pending_'s first byte
    std::string pending_;       // read and not yet handed out
    bool done_ = false;
    std::string error_;
};

}  // namespace

namespace {

// Lines read in order under the header in force, whole text or piece by piece.
class LineParser {
public:
    void take(std::string_view line, LogReading& into) {
        ++number_;
        LineReading read = read_line(line, names_.size(), columns_);
        switch (read.kind) {
        case LineReading::Empty:
            break;
        case LineReading::Header:
            names_ = std::move(read.fields);
            columns_ = columns_of(names_);
            break;
        case LineReading::Record:
            into.records.push_back(std::move(read.record));
            break;
        case LineReading::Skipped:
            into.skipped.push_back({number_, std::move(read.why)});
            break;
        }
    }

private:
    std::vector<std::string> names_ = log_columns();
    Columns columns_ = columns_of(names_);
    int number_ = 0;
};

}  // namespace

LogReading parse_log(std::string_view text) {
    LogReading log;
    LineParser parser;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        parser.take(text.substr(start, end - start), log);
        start = end + 1;
    }
    return log;
}

std::string read_log_in_pieces(const std::string& path, std::size_t piece_bytes,
                               const std::function<void(LogReading&, std::int64_t)>& take) {
    const OpenedFile file = open_regular_file(path);
    if (!file.file.valid() && file.system_error == ENOENT) return {};
    if (!file.file.valid()) return path + ": cannot be read: " + file.error;
    LineParser parser;
    std::string carried;  // a line the last piece cut, its start
    std::string piece;
    std::string error;
    std::int64_t at = 0;
    for (;;) {
        if (!read_piece(file, at, piece_bytes, piece, error)) return path + ": cannot be read: " + error;
        at += static_cast<std::int64_t>(piece.size());
        const bool last = piece.size() < piece_bytes;
        carried += piece;
        LogReading read;
        std::size_t start = 0;
        for (std::size_t end; (end = carried.find('\n', start)) != std::string::npos; start = end + 1)
            parser.take(std::string_view(carried).substr(start, end - start), read);
        if (last && start < carried.size()) {
            parser.take(std::string_view(carried).substr(start), read);
            start = carried.size();
        }
        carried.erase(0, start);
        take(read, at - static_cast<std::int64_t>(carried.size()));
        if (last) return {};
    }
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

namespace {

// The file's first line when it is a header: the names every line below
// it goes by, unless another header follows.
std::optional<std::vector<std::string>> first_line_header(const OpenedFile& file, std::string& error) {
    constexpr std::size_t kLongestHeader = 64 * 1024;
    std::string head;
    if (!read_piece(file, 0, kLongestHeader, head, error)) return std::nullopt;
    const std::size_t end = head.find('\n');
    const LineReading read = read_line(std::string_view(head).substr(0, end), 0, {});
    if (read.kind != LineReading::Header) return std::nullopt;
    return read.fields;
}

// Line breaks before `offset`: the number of the line starting there, less one.
std::optional<int> lines_before(const OpenedFile& file, std::int64_t offset, std::string& error) {
    constexpr std::int64_t kPiece = 1024 * 1024;
    int count = 0;
    std::string piece;
    for (std::int64_t at = 0; at < offset; at += kPiece) {
        if (!read_piece(file, at, static_cast<std::size_t>(std::min(kPiece, offset - at)), piece, error))
            return std::nullopt;
        count += static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
    }
    return count;
}

// The last records as a whole read finds them, with every line it skipped.
LogReading whole_read_tail(const std::string& path, std::size_t count) {
    LogReading log = read_log_file(path);
    log.records = last_records(log, count);
    return log;
}

LogReading unreadable(const std::string& path, const std::string& why) {
    LogReading failed;
    failed.error = path + ": cannot be read: " + why;
    return failed;
}

}  // namespace

LogReading read_log_tail(const std::string& path, std::size_t count) {
    const OpenedFile file = open_regular_file(path);
    if (!file.file.valid() && file.system_error == ENOENT) return {};
    if (!file.file.valid()) return unreadable(path, file.error);
    // A log longer than a whole read takes is read as far as the whole read goes.
    if (file.size > static_cast<std::int64_t>(kLongestLog)) return whole_read_tail(path, count);
    std::string error;
    const auto header = first_line_header(file, error);
    if (!error.empty()) return unreadable(path, error);
    const std::vector<std::string> names = header ? *header : log_columns();
    const Columns columns = columns_of(names);

    // Lines above the last records are not read. A skipped line among them
    // is numbered as the whole read numbers it, from the lines above the
    // stretch read, which are then counted.
    struct Found {
        int from_end;  // 1 for the last line
        LineReading read;
    };
    std::vector<Found> found;  // newest first
    std::size_t records = 0;
    int handed = 0;
    std::int64_t top = file.size;
    LinesFromTheEnd lines(file);
    std::string line;
    while (records < count && lines.previous(line, top)) {
        ++handed;
        LineReading read = read_line(line, names.size(), columns);
        if (read.kind == LineReading::Header) {
            // A header in the middle (two logs joined) changes the columns
            // of the lines below it: such a log is read as a whole.
            if (top != 0) return whole_read_tail(path, count);
            continue;
        }
        if (read.kind == LineReading::Empty) continue;
        records += read.kind == LineReading::Record;
        found.push_back({handed, std::move(read)});
    }
    if (!lines.error().empty()) return unreadable(path, lines.error());

    LogReading log;
    std::optional<int> total;  // lines up to the last, once needed
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (it->read.kind == LineReading::Record) {
            log.records.push_back(std::move(it->read.record));
            continue;
        }
        if (!total) {
            const auto above = lines_before(file, top, error);
            if (!above) return unreadable(path, error);
            total = *above + handed;
        }
        log.skipped.push_back({*total - it->from_end + 1, std::move(it->read.why)});
    }
    return log;
}

std::vector<LogRecord> last_records(const LogReading& log, std::size_t count) {
    const std::size_t from = log.records.size() > count ? log.records.size() - count : 0;
    return {log.records.begin() + static_cast<std::ptrdiff_t>(from), log.records.end()};
}

}  // namespace pagerprog
