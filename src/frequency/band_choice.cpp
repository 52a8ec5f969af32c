#include "frequency/band_choice.h"

namespace pagerprog {

namespace {

SpacingListView list_view_for(const Band& band) {
    switch (band.spacing_list) {
        case SpacingList::CboChannel: return {true, std::nullopt, SpacingList::CboChannel};
        case SpacingList::Combo1: return {std::nullopt, true, SpacingList::Combo1};
        case SpacingList::None: break;
    }
    return {false, false, std::nullopt};
}

}  // namespace

BandChoice choose_band(PagerImage& image, const SynthSettings& current) {
    const Band* band = band_at(current.band);
    if (!band) return {};

    SynthSettings settings = current;
    settings.pll_mutl = band->pll_mutl;
    settings.channel_khz = band->channel_khz.value_or(current.channel_khz);

    BandChoice choice;
    choice.lists = list_view_for(*band);
    choice.frequency_entered = true;
    choice.pll_mutl = settings.pll_mutl;
    choice.box_text = band->default_frequency;
    choice.check = enter_frequency(image, choice.box_text, settings);
    return choice;
}

}  // namespace pagerprog
