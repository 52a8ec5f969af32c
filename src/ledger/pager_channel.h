#pragma once
// What the ledger keeps of a pager's image: its channel (the receive
// frequency its synthesizer words give and its baud rate) and its four
// capcodes with their enable flags.

#include "frequency/synth_settings.h"
#include "image/pager_image.h"
#include "ledger/capcode_ledger.h"

namespace pagerprog {

Channel channel_of(const PagerImage& image, const SynthSettings& synth);
PagerAddresses addresses_of(const PagerImage& image);

}  // namespace pagerprog
