#include "records/verify_report.h"

#include <algorithm>

#include "image/image_differences.h"
#include "records/log_record.h"

namespace pagerprog {

namespace {

// The band and the frequency as the window shows them once the image is
// loaded, then every field of the map.
std::vector<ListedValue> listed(const PagerImage& image, const SynthSettings& window) {
    LogRecord described;
    describe_image(described, image, window);
    std::vector<ListedValue> list = {{"band", described.band, "cboDefault", "Range Of Frequency"},
                                     {"frequency", described.frequency, "txtFreq", "Frequency Of Pager"}};
    const std::vector<ListedValue> fields = list_fields(image);
    list.insert(list.end(), fields.begin(), fields.end());
    return list;
}

std::string differing_bytes(const PagerImage& written, const PagerImage& read) {
    std::string text;
    for (int address = 0; address < kImageSize; ++address) {
        if (written[address] == read[address]) continue;
        text += (text.empty() ? "" : ", ") + std::string("0x") + hex_byte(static_cast<std::uint8_t>(address)) + " " +
                hex_byte(written[address]) + " | " + hex_byte(read[address]);
    }
    return text;
}

// A technician at the window knows a field by the caption it shows under;
// bytes no field accounts for keep their address.
void name_by_captions(std::vector<Difference>& found, const std::vector<ListedValue>& list) {
    for (Difference& d : found) {
        const auto it = std::find_if(list.begin(), list.end(), [&d](const ListedValue& v) { return v.name == d.name; });
        if (it != list.end() && !it->caption.empty()) d.name = it->caption;
    }
}

}  // namespace

std::vector<std::string> verify_report(const PagerImage& written, const PagerImage& read, const SynthSettings& window,
                                       PendingOp op, ReportNames names) {
    if (written == read) return {};
    const std::vector<ListedValue> expected = listed(written, window);
    std::vector<Difference> found = differences(expected, written, listed(read, window), read);
    if (names == ReportNames::WindowCaptions) name_by_captions(found, expected);
    std::vector<std::string> lines = {op == PendingOp::Verify ? "verified | read back:" : "written | read back:"};
    for (const std::string& line : difference_lines(found)) lines.push_back(line);
    lines.push_back("bytes " + differing_bytes(written, read));
    return lines;
}

}  // namespace pagerprog
