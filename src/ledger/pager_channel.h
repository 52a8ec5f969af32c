#pragma once
// What the ledger keeps of a pager's image: its channel (the receive
// frequency its synthesizer words give and its baud rate) and its four
// capcodes with their enable flags.

#include "frequency/synth_settings.h"
#include "image/pager_image.h"
#include "ledger/capcode_ledger.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pagerprog {

Channel channel_of(const PagerImage& image, const SynthSettings& synth);
PagerAddresses addresses_of(const PagerImage& image);

// The pager a write without a series puts into the ledger: every enabled
// capcode of its image its own, on the channel the image gives.
Dealing single_write_pager(const std::string& table_file, const PagerImage& image, const SynthSettings& synth,
                           const std::string& port);
// A pager read as `read` on `read_channel` and re-programmed as `updated`
// (on the channel `synth` gives it): it takes the place of the ledger's
// entries of that pager.
Dealing updated_pager(const CapcodeLedger& ledger, const std::string& table_file, const PagerImage& updated,
                      const SynthSettings& synth, const PagerImage& read, const Channel& read_channel,
                      const std::string& port);
// The ledger's held entries of the pager that holds `addresses` on
// `channel` now: those that hold one of its enabled capcodes as their own,
// with the very same enabled capcodes.
std::vector<std::int64_t> entries_of_pager(const CapcodeLedger& ledger, const Channel& channel,
                                           const PagerAddresses& addresses);

// Why the ledger refused a single write's reservation: the pager that holds
// one of its capcodes on the channel, or the one with its serial.
std::string single_write_refusal(const Reservation& refused, const Dealing& pager);
// Said after that refusal for a pager an update would have re-programmed.
inline constexpr const char* kUpdateRefused = ": this pager is not updated, its kept capcodes would share that channel";

}  // namespace pagerprog
