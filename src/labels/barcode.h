#pragma once
// The barcode on a pager's label: a QR code, drawn by libzint, kept as its
// grid of dark and light modules so that every output (PDF, PNG, SVG) draws
// the same squares.

#include <optional>
#include <string>
#include <vector>

namespace pagerprog::labels {

class QrModules {
public:
    QrModules(int side, std::vector<bool> dark) : side_(side), dark_(std::move(dark)) {}
    int side() const { return side_; }  // modules along each edge, without the quiet zone
    bool dark(int row, int column) const { return dark_[static_cast<std::size_t>(row * side_ + column)]; }

private:
    int side_;
    std::vector<bool> dark_;
};

struct QrResult {
    std::optional<QrModules> modules;
    std::string error;  // libzint's reason when there are none
};

// The QR code of `text` (UTF-8, held as bytes), error correction level M.
QrResult encode_qr(const std::string& text);

// The light modules around a QR code that a reader needs to find it.
inline constexpr int kQuietModules = 2;

}  // namespace pagerprog::labels
