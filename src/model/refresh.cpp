#include "model/form1_model.h"

#include "frequency/band_choice.h"
#include "frequency/band_recognition.h"
#include "frequency/read_back.h"
#include "frequency/spacing_lists.h"
#include "image/alerts.h"
#include "image/code_byte.h"
#include "image/field_map.h"
#include "image/password.h"

namespace pagerprog {

// ---------------------------------------------------------------- lists with their own rules

void Form1Model::alert_length_chosen() {
    const int position = value("cboAlertLength");
    if (position >= 0) store_alert_length(image_, position);
    AlertLength();
}

void Form1Model::AlertLength() {
    if (const auto position = alert_length_position(image_)) set_value("cboAlertLength", *position);
}

void Form1Model::read_baud() { set_value("cboBaud", baud_position(image_)); }

void Form1Model::show_bound_controls() {
    for (const FieldSpec& field : field_map())
        if (field.kind == FieldKind::Flag || field.kind == FieldKind::Choice)
            set_value(field.control, image_.get_bits(field.address, field.low_bit, field.width));
}

// ---------------------------------------------------------------- refresh

void Form1Model::init_ctl() {
    show_bound_controls();
    set_value("cboSLC", switched_timer_position(image_, kSequentialLockGap));
    set_value("cboORC", switched_timer_position(image_, kOutOfRange));
    set_value("chkPass", flag_byte_ticked(image_, kPasswordModificationByte) ? 1 : 0);
    set_value("chkSave", flag_byte_ticked(image_, kBatterySavingByte) ? 1 : 0);
    read_lock1();
    read_freq();
    read_capcode();
    read_pass();
    read_baud();
    read_logo();
    READ_CONTROL();
    loading_controls_ = false;
    freq_entry_error_ = false;
    AlertLength();
}

// ---------------------------------------------------------------- frequency, band and spacing

SynthSettings Form1Model::synth_settings() const {
    return SynthSettings{band(), channel_khz_, pll_mutl_, SpacingLists{value("cboChannel"), value("Combo1")}};
}

void Form1Model::frequency_key_up() {
    if (!frequency_text_needs_warning(text("txtFreq"))) return;
    warn(msg::kNotDecimalNumeric);
    read_freq();
    return_focus("txtFreq");
}

void Form1Model::frequency_check() { settle_frequency(enter_frequency(image_, text("txtFreq"), synth_settings())); }

// What follows a frequency check, whoever ran it: the box leaving, the band
// list or the band-5 spacing list.
void Form1Model::settle_frequency(const FrequencyCheck& check) {
    channel_khz_ = check.channel_khz;
    if (check.refused()) {
        warn(check.message);
        freq_entry_error_ = true;
        // Taking the focus empties the box, so that leaving it untouched shows
        // the stored frequency instead of refusing the same text again.
        move_focus("txtFreq");
        // While the message box holds the activation the window hands the box
        // its focus only later; from now on it is the box being put right all
        // the same, whatever key left it (a page key must not take it away).
        if (focused_.empty()) focus_in("txtFreq");
        return;
    }
    if (check.verdict == FrequencyVerdict::Empty) freq_entry_error_ = false;
    read_freq();
}

void Form1Model::read_freq() {
    const SynthSettings current = synth_settings();
    const FrequencyDisplay display = pagerprog::read_freq(image_, current, loading_image_);
    set_text("lblMUTL", display.mutl_text);
    set_text("lblINCD", display.incd_text);
    set_text("lblPLLR", display.pllr_text);
    channel_khz_ = display.channel_khz;
    set_text("lblCHANNEL", display.channel_text);
    apply_list_view(display.lists);
    if (display.positions != current.lists) {
        loading_controls_ = true;
        set_value("cboChannel", display.positions.cbo_channel);
        set_value("Combo1", display.positions.combo1);
        loading_controls_ = false;
    }
    set_text("lblPLLN", display.plln_text);
    set_text("txtFreq", display.frequency_text);
}

void Form1Model::apply_list_view(const SpacingListView& view) {
    if (view.cbo_channel_visible) set_visible("cboChannel", *view.cbo_channel_visible);
    if (view.combo1_visible) set_visible("Combo1", *view.combo1_visible);
    if (view.front && *view.front != front_list_) {
        front_list_ = *view.front;
        host().part_changed(WindowPart::SpacingListStack);
    }
}

void Form1Model::band_chosen() {
    if (loading_controls_) {
        // A band set by code while loading: the flag is used up, nothing loads.
        loading_controls_ = false;
        return;
    }
    const BandChoice choice = choose_band(image_, synth_settings());
    apply_list_view(choice.lists);
    if (choice.frequency_entered) {
        pll_mutl_ = choice.pll_mutl;
        set_text("txtFreq", choice.box_text);
        settle_frequency(choice.check);
    }
    init_ctl();
}

void Form1Model::cbo_channel_chosen() {
    if (loading_controls_) return;
    const CboChannelChange change = choose_cbo_channel(image_, text("txtFreq"), synth_settings());
    if (!change.acted) return;
    channel_khz_ = change.channel_khz;
    if (change.show_freq_mod_enable) set_visible("chkCtl(1)", *change.show_freq_mod_enable);
    init_ctl();
}

void Form1Model::combo1_chosen() {
    if (loading_controls_) return;
    const Combo1Change change = choose_combo1(image_, synth_settings());
    if (!change.acted) return;
    set_visible("chkCtl(1)", change.show_freq_mod_enable);
    // The list has just set or cleared the bit this check box shows; no refresh
    // follows, so show it here or the box would contradict the image.
    set_value("chkCtl(1)", image_.get_bits(kFreqModEnableByte, kFreqModEnableBit, 1));
    pll_mutl_ = change.pll_mutl;
    set_text("txtFreq", change.box_text);
    settle_frequency(change.check);
}

// A whole image was replaced: its band comes from the image itself, and the
// band list only takes the position without loading the band's defaults.
void Form1Model::recognise_band_and_refresh() {
    loading_controls_ = true;
    const BandRecognition recognised = recognise_band(image_, band(), pll_mutl_);
    if (recognised.show_freq_mod_enable) set_visible("chkCtl(1)", true);
    pll_mutl_ = recognised.pll_mutl;
    set_value("cboDefault", recognised.band);
    loading_image_ = true;
    init_ctl();
    loading_image_ = false;
    loading_controls_ = false;
}

void Form1Model::take_read_image(const PagerImage& image) {
    image_ = image;
    recognise_band_and_refresh();
}

}  // namespace pagerprog
