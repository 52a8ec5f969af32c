// Arbitrary text typed into every entry box: the frequency check in every
// band and spacing, and the capcode, logo, password, lock-code and code-box
// checks.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frequency/frequency_check.h"
#include "image/capcode.h"
#include "image/code_byte.h"
#include "image/default_image.h"
#include "image/logo.h"
#include "image/password.h"

using namespace pagerprog;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PagerImage image = default_image();
    (void)enter_capcode(image, 0, text);
    (void)enter_logo(image, text);
    (void)enter_password(image, text);
    (void)enter_lock_code(image, text);
    (void)enter_code_byte(image, kPhraseCodeByte, text);
    for (int band = -1; band < 6; ++band) {
        for (int list = -1; list < 3; ++list) {
            SynthSettings settings;
            settings.band = band;
            settings.pll_mutl = band < 2 ? 5 : (band < 4 ? 3 : 1);
            settings.channel_khz = 12.5f;
            settings.lists = {list, list};
            PagerImage scratch = image;
            (void)enter_frequency(scratch, text, settings);
        }
    }
    return 0;
}
