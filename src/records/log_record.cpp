#include "records/log_record.h"

#include <cstdio>
#include <ctime>

#include "files/host.h"
#include "frequency/band_recognition.h"
#include "frequency/bands.h"
#include "frequency/read_back.h"
#include "image/alerts.h"

namespace pagerprog {

namespace {

// Baud list positions 0-2.
constexpr std::array<int, 3> kBaudRates = {2400, 512, 1200};

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

int baud_rate(const PagerImage& image) {
    const int position = baud_position(image);
    return position >= 0 && position < static_cast<int>(kBaudRates.size()) ? kBaudRates[static_cast<std::size_t>(position)]
                                                                              : 0;
}

std::string on_off(bool on) { return on ? "on" : "off"; }

// A log record is one line: line breaks inside a field become "; ".
std::string flattened(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\r' && i + 1 < field.size() && field[i + 1] == '\n') continue;
        text += (c == '\r' || c == '\n') ? std::string("; ") : std::string(1, c);
    }
    return text;
}

std::string auto_increase_text(const std::array<bool, 2>& raise) {
    if (raise[0] && raise[1]) return "1,2";
    if (raise[0]) return "1";
    if (raise[1]) return "2";
    return {};
}

}  // namespace

std::string parallel_port_name(std::uint16_t base) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03X", static_cast<unsigned>(base));
    return text;
}

std::string local_time_now() {
    const LocalCalendar local = local_calendar(std::time(nullptr));
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local.time);
    // ISO 8601 writes the offset as +hh:mm.
    const long minutes = (local.offset_seconds < 0 ? -local.offset_seconds : local.offset_seconds) / 60;
    char offset[48];
    std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", local.offset_seconds < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return std::string(text) + offset;
}

std::string short_image_hash(const PagerImage& image) {
    char text[12];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc32(image.bytes().data(), kImageSize)));
    return text;
}

void describe_image(LogRecord& record, const PagerImage& image, const SynthSettings& window) {
    for (int k = 0; k < kCapcodeCount; ++k)
        record.capcodes[static_cast<std::size_t>(k)] = {capcode_value(image, k),
                                                        image.get_bits(capcode_base(k), 7, 1) != 0};
    const BandRecognition recognised = recognise_band(image, window.band, window.pll_mutl);
    SynthSettings settings = window;
    settings.band = recognised.band;
    settings.pll_mutl = recognised.pll_mutl;
    record.frequency = read_freq(image, settings, true).frequency_text;
    record.band = std::string(band_list_text(recognised.band));
    record.baud = baud_rate(image);
    record.image_hash = short_image_hash(image);
}

LogRecord make_log_record(std::string operation, std::string result, const PagerImage& image,
                          const SynthSettings& window) {
    LogRecord record;
    record.time = local_time_now();
    record.operation = std::move(operation);
    record.result = std::move(result);
    describe_image(record, image, window);
    return record;
}

std::string one_line(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return flattened(text);
}

const std::vector<std::string>& log_columns() {
    static const std::vector<std::string> columns = {
        "time",     "operation", "result",   "link",     "port",     "capcode1",   "enabled1",
        "capcode2", "enabled2",  "capcode3", "enabled3", "capcode4", "enabled4",   "frequency",
        "band",     "baud",      "table_file", "image_hash", "auto_increase", "report"};
    return columns;
}

std::vector<std::string> log_fields(const LogRecord& r) {
    std::vector<std::string> fields = {r.time, r.operation, r.result, r.link, r.port};
    for (const LoggedCapcode& c : r.capcodes) {
        fields.push_back(std::to_string(c.value));
        fields.push_back(on_off(c.enabled));
    }
    for (const std::string& f : {r.frequency, r.band, r.baud ? std::to_string(r.baud) : std::string(), r.table_file,
                                 r.image_hash, auto_increase_text(r.auto_increase), r.report})
        fields.push_back(f);
    for (std::string& field : fields) field = flattened(field);
    return fields;
}

}  // namespace pagerprog
