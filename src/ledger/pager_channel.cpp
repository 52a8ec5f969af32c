/*
 * Turns a pager image into what the ledger records of it: its channel (frequency in Hz plus baud
 * rate) and its four capcodes with their enable flags. single_write_pager builds a Single dealing
 * from these, and updated_pager reuses it as an Update whose replaces list comes from
 * entries_of_pager, matched on the channel and capcodes the pager was read with.
 * single_write_refusal turns a refused reservation into text for the technician.
 */
#include "ledger/pager_channel.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include "frequency/read_back.h"
#include "image/capcode.h"
#include "ledger/capcode_dealer.h"
#include "paging/test_page.h"

namespace pagerprog {

Channel channel_of(const PagerImage& image, const SynthSettings& synth) {
    // The window's frequency is in 10-Hz units, with any fraction the
    // synthesizer words give.
    const FrequencyDisplay shown = read_freq(image, synth, false);
    // The window text is in 10-Hz units, so multiplying by ten gives Hz; for example, 15278.75
    // gives 152787.5, which llround makes 152788. A baud the image does not give is recorded as 0.
    const double ten_hz = std::strtod(shown.frequency_text.c_str(), nullptr);
    return {static_cast<std::int64_t>(std::llround(ten_hz * 10.0)), paging::image_baud(image).value_or(0)};
}

PagerAddresses addresses_of(const PagerImage& image) {
    PagerAddresses addresses{};
    for (int k = 0; k < 4; ++k)
        addresses[static_cast<std::size_t>(k)] = {capcode_value(image, k), (image[capcode_base(k)] & 0x80) != 0};
    return addresses;
}

Dealing single_write_pager(const std::string& table_file, const PagerImage& image, const SynthSettings& synth,
                           const std::string& port) {
    Dealing pager;
    pager.table_file = table_file;
    // A write without a series uses its table file as its series.
    pager.series = table_file;
    pager.kind = DealingKind::Single;
    pager.addresses = addresses_of(image);
    pager.channel = channel_of(image, synth);
    pager.station = station_name();
    pager.port = port;
    return pager;
}

namespace {
// Disabled capcodes are left out, and a capcode enabled in two slots counts once.
std::set<std::int32_t> enabled_capcodes(const PagerAddresses& addresses) {
    std::set<std::int32_t> enabled;
    for (const PagerAddress& a : addresses)
        if (a.enabled) enabled.insert(a.capcode);
    return enabled;
}
}  // namespace

std::vector<std::int64_t> entries_of_pager(const CapcodeLedger& ledger, const Channel& channel,
                                           const PagerAddresses& addresses) {
    const std::set<std::int32_t> enabled = enabled_capcodes(addresses);
    std::set<std::int64_t> entries;
    // Each enabled capcode is looked up as a one-code range. An entry counts only if it holds the
    // capcode as its own and enables exactly the same set, and the id set keeps an entry found
    // through several capcodes once. A pager with no enabled capcode yields no entries.
    for (const std::int32_t capcode : enabled)
        for (const HeldCapcode& held : ledger.held_between(channel, capcode, capcode))
            if (!held.shared_by_series && enabled_capcodes(held.holder.addresses) == enabled)
                entries.insert(held.holder.id);
    return {entries.begin(), entries.end()};
}

Dealing updated_pager(const CapcodeLedger& ledger, const std::string& table_file, const PagerImage& updated,
                      const SynthSettings& synth, const PagerImage& read, const Channel& read_channel,
                      const std::string& port) {
    Dealing pager = single_write_pager(table_file, updated, synth, port);
    pager.kind = DealingKind::Update;
    pager.replaces = entries_of_pager(ledger, read_channel, addresses_of(read));
    return pager;
}

std::string single_write_refusal(const Reservation& refused, const Dealing& pager) {
    // A capcode held on the channel is reported before a held serial.
    if (refused.holder && refused.capcode_on_air)
        return held_text(*refused.capcode_on_air, pager.channel.value_or(Channel{}), *refused.holder);
    if (refused.holder) return "the pager's serial is held by " + pager_named(*refused.holder);
    return "the ledger holds the capcodes of this pager for another";
}

}  // namespace pagerprog
