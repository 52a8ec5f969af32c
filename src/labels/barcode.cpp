#include "labels/barcode.h"

#include <zint.h>

#include <memory>

namespace pagerprog::labels {

namespace {

constexpr int kErrorCorrectionM = 2;  // libzint's option_1 for QR level M

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// libzint keeps a row's modules as bits, the first module in the lowest bit.
bool module_set(const zint_symbol& symbol, int row, int column) {
    return ((symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1) != 0;
}

}  // namespace

QrResult encode_qr(const std::string& text) {
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) return {std::nullopt, "libzint could not make a symbol"};
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = DATA_MODE;
    symbol->option_1 = kErrorCorrectionM;
    const int status = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (status >= ZINT_ERROR) return {std::nullopt, symbol->errtxt};
    const int side = symbol->width;
    std::vector<bool> dark(static_cast<std::size_t>(side * side));
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
            dark[static_cast<std::size_t>(row * side + column)] = module_set(*symbol, row, column);
    return {QrModules(side, std::move(dark)), {}};
}

}  // namespace pagerprog::labels
