#include "ui/form1_model.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <functional>
#include <utility>

#include <QString>

#include "frequency/band_choice.h"
#include "frequency/band_recognition.h"
#include "frequency/bands.h"
#include "frequency/read_back.h"
#include "frequency/spacing_lists.h"
#include "image/alerts.h"
#include "image/capcode.h"
#include "image/code_byte.h"
#include "image/default_image.h"
#include "image/field_map.h"
#include "image/logo.h"
#include "image/password.h"
#include "ui/native_file_name.h"
#include "ui/table_file.h"

namespace pagerprog {

namespace {

constexpr char kEnter = '\r';

Control make_control(std::string_view name, ControlKind kind) {
    Control control;
    control.name = name;
    control.kind = kind;
    return control;
}

std::string indexed(std::string_view array, int index) {
    return std::string(array) + "(" + std::to_string(index) + ")";
}

std::vector<std::string> texts_of(std::span<const std::string_view> entries) {
    return {entries.begin(), entries.end()};
}

template <typename Entries, typename Text>
std::vector<std::string> texts_of(const Entries& entries, Text text_of) {
    std::vector<std::string> texts;
    for (const auto& entry : entries) texts.emplace_back(std::invoke(text_of, entry));
    return texts;
}

// Write Mode greys every control whose name begins with one of these.
bool locked_in_write_mode(std::string_view name) {
    for (std::string_view prefix : {"opt", "txt", "cbo", "chk"})
        if (name.starts_with(prefix)) return true;
    return false;
}

// The entry checks read one byte per character, every character a box
// accepts being ASCII. Any other character, however many bytes it takes,
// reaches them as one byte that no check accepts, so that lengths count
// characters.
std::string one_byte_per_character(std::string_view utf8) {
    constexpr char kNoCheckAccepts = '\x7F';
    std::string text;
    unsigned char previous = 0;
    for (const unsigned char c : utf8) {
        const bool continues_a_character = (c & 0xC0) == 0x80 && previous >= 0x80;
        previous = c;
        if (continues_a_character) continue;
        text += c < 0x80 ? static_cast<char>(c) : kNoCheckAccepts;
    }
    return text;
}

bool file_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

}  // namespace

// Without a window the model moves the focus itself, reporting the box left
// before the box entered, as a window toolkit does: a handler of the box left
// may take the focus elsewhere, and then the first move is not completed.
class Form1Model::HeadlessHost final : public Form1Host {
public:
    explicit HeadlessHost(Form1Model& model) : model_(model) {}
    void control_changed(const Control&) override {}
    void part_changed(WindowPart) override {}
    void move_focus(std::string_view name) override {
        const std::string previous = model_.focused();
        if (previous == name) return;
        target_ = name;
        model_.focus_out(previous);
        if (target_ == name) model_.focus_in(name);
    }
    void let_events_run() override {}

private:
    Form1Model& model_;
    std::string target_;
};

Form1Model::Form1Model(LinkKind link_kind, MessageSink& messages)
    : link_kind_(link_kind), messages_(messages), headless_(std::make_unique<HeadlessHost>(*this)),
      host_(headless_.get()) {
    build_field_controls();
    build_frequency_controls();
    build_window_controls();
}

Form1Model::~Form1Model() = default;

void Form1Model::attach(Form1Host* host) { host_ = host ? host : headless_.get(); }

// ---------------------------------------------------------------- building

void Form1Model::add_control(Control control, Behaviour behaviour) {
    index_.emplace(control.name, controls_.size());
    controls_.push_back(std::move(control));
    behaviours_.push_back(std::move(behaviour));
}

Form1Model::Behaviour Form1Model::clicked(std::function<void()> on_change) {
    Behaviour behaviour;
    behaviour.on_change = std::move(on_change);
    return behaviour;
}

void Form1Model::add_check_box(std::string_view name, std::function<void()> on_change) {
    add_control(make_control(name, ControlKind::CheckBox), clicked(std::move(on_change)));
}

void Form1Model::add_list(std::string_view name, std::vector<std::string> entries, std::function<void()> on_change) {
    Control list = make_control(name, ControlKind::List);
    list.value = kNoPosition;
    list.entries = std::move(entries);
    add_control(std::move(list), clicked(std::move(on_change)));
}

void Form1Model::add_text_box(std::string_view name, int max_length, Behaviour behaviour) {
    Control box = make_control(name, ControlKind::TextBox);
    box.max_length = max_length;
    add_control(std::move(box), std::move(behaviour));
}

void Form1Model::add_label(std::string_view name, std::string_view text) {
    Control label = make_control(name, ControlKind::Label);
    label.text = text;
    add_control(std::move(label), {});
}

// Every control that edits a field of the image, as the field map lists them.
void Form1Model::build_field_controls() {
    for (const FieldSpec& field : field_map()) {
        const FieldSpec* f = &field;
        switch (field.kind) {
            case FieldKind::Flag: add_check_box(field.control, [this, f] { store_bound(*f); }); break;
            case FieldKind::Choice: add_list(field.control, texts_of(field.choices), [this, f] { store_bound(*f); }); break;
            case FieldKind::FlagByte:
                add_check_box(field.control, [this, f] { store_flag_byte(image_, f->address, value(f->control) != 0); });
                break;
            case FieldKind::AlertLength:
                add_list(field.control, texts_of(field.choices), [this] { alert_length_chosen(); });
                break;
            case FieldKind::SwitchedTimer:
                add_list(field.control, texts_of(field.choices),
                         [this, f] { store_switched_timer(image_, switched_timer(*f), value(f->control)); });
                break;
            case FieldKind::Baud:
                add_list(field.control, texts_of(field.choices), [this, f] { store_baud(image_, value(f->control)); });
                break;
            default: add_text_box(field.control, entry_length(field.kind), entry_behaviour(field)); break;
        }
    }
}

// A bound control stores its value into its bit field, and nothing else.
void Form1Model::store_bound(const FieldSpec& field) {
    const int v = value(field.control);
    if (v >= 0) image_.set_bits(field.address, field.low_bit, static_cast<std::uint8_t>(v), field.width);
}

int Form1Model::entry_length(FieldKind kind) {
    switch (kind) {
        case FieldKind::Capcode: return 7;
        case FieldKind::Password:
        case FieldKind::LockCode: return 4;
        case FieldKind::CodeByte: return 2;
        case FieldKind::Logo: return kLogoLength;
        default: return 8;  // the frequency box
    }
}

// How each entry box treats focus and keys, and which check it runs when.
Form1Model::Behaviour Form1Model::entry_behaviour(const FieldSpec& field) {
    using Check = std::function<EntryResult(PagerImage&, std::string_view)>;
    const std::string box(field.control);
    const auto checked = [this, box](Check check, std::function<void()> show, AfterRefusal after_refusal,
                                     AfterAcceptance after_acceptance) {
        return [=, this] {
            settle_entry(check(image_, one_byte_per_character(text(box))), box, show, after_refusal, after_acceptance);
        };
    };
    Behaviour b;
    switch (field.kind) {
        case FieldKind::Capcode: {
            const int k = field.index;
            b.empty_on_focus = b.enter_ends_entry = true;
            b.on_lost_focus = checked([k](PagerImage& image, std::string_view t) { return enter_capcode(image, k, t); },
                                      [this] { read_capcode(); }, AfterRefusal::ReturnFocus, AfterAcceptance::Show);
            break;
        }
        case FieldKind::Password:
            b.empty_on_focus = b.enter_ends_entry = true;
            b.on_key_up = checked(enter_password, [this] { read_pass(); }, AfterRefusal::ReturnFocus,
                                  AfterAcceptance::KeepText);
            b.on_lost_focus = [this] { read_pass(); };
            break;
        case FieldKind::LockCode:  // edited in place: not emptied, Enter is an ordinary key
            b.on_key_up = checked(enter_lock_code, [this] { read_lock1(); }, AfterRefusal::KeepFocus,
                                  AfterAcceptance::KeepText);
            b.on_lost_focus = [this] { read_lock1(); };
            break;
        case FieldKind::CodeByte: {
            const int address = field.address;
            b.empty_on_focus = b.upper_case = true;
            b.on_key_up = checked([address](PagerImage& image, std::string_view t) { return enter_code_byte(image, address, t); },
                                  [this] { READ_CONTROL(); }, AfterRefusal::KeepFocus, AfterAcceptance::KeepText);
            b.on_lost_focus = [this] { READ_CONTROL(); };
            break;
        }
        case FieldKind::Logo:
            b.empty_on_focus = b.enter_ends_entry = b.upper_case = true;
            b.on_key_up = checked(enter_logo, [this] { read_logo(); }, AfterRefusal::KeepFocus, AfterAcceptance::KeepText);
            b.on_lost_focus = [this] { read_logo(); };
            break;
        default:  // the frequency box
            b.empty_on_focus = b.enter_ends_entry = true;
            b.on_key_press = [this] { freq_entry_error_ = false; };
            b.on_key_up = [this] { frequency_key_up(); };
            b.on_lost_focus = [this] { frequency_check(); };
            break;
    }
    return b;
}

void Form1Model::build_frequency_controls() {
    add_list("cboDefault", texts_of(kBands, &Band::list_text), [this] { band_chosen(); });
    add_list("cboChannel", texts_of(kCboChannelEntries, &SpacingEntry::text), [this] { cbo_channel_chosen(); });
    add_list("Combo1", texts_of(kCombo1Entries, &SpacingEntry::text), [this] { combo1_chosen(); });
    mutable_control("Combo1").visible = false;
    for (std::string_view label : {"lblPLLR", "lblPLLN", "lblINCD", "lblMUTL", "lblCHANNEL"}) add_label(label, "");
}

void Form1Model::build_window_controls() {
    add_check_box("optAuto1", [this] { auto_inc_1_ = value("optAuto1") != 0; });
    add_check_box("optAuto2", [this] { auto_inc_2_ = value("optAuto2") != 0; });
    add_label("lblMsg", "Message:");
}

// ---------------------------------------------------------------- access

std::size_t Form1Model::index_of(std::string_view name) const {
    const auto found = index_.find(name);
    if (found == index_.end()) throw std::out_of_range("no control " + std::string(name));
    return found->second;
}

const Control& Form1Model::control(std::string_view name) const { return controls_[index_of(name)]; }
Control& Form1Model::mutable_control(std::string_view name) { return controls_[index_of(name)]; }
bool Form1Model::has_control(std::string_view name) const { return index_.find(name) != index_.end(); }

void Form1Model::notify(const Control& control) { host().control_changed(control); }

void Form1Model::set_text(std::string_view name, std::string_view text) {
    Control& c = mutable_control(name);
    if (c.text == text) return;
    c.text = text;
    notify(c);
}

void Form1Model::set_visible(std::string_view name, bool visible) {
    Control& c = mutable_control(name);
    if (c.visible == visible) return;
    c.visible = visible;
    notify(c);
}

int Form1Model::band() const { return value("cboDefault"); }

// ---------------------------------------------------------------- events

// The one rule for check boxes and lists, whoever changes them: the change
// handler runs when the value changes, and only then.
void Form1Model::set_value(std::string_view name, int new_value) {
    const std::size_t i = index_of(name);
    if (controls_[i].value == new_value) return;
    controls_[i].value = new_value;
    notify(controls_[i]);
    if (behaviours_[i].on_change) behaviours_[i].on_change();
}

void Form1Model::choose(std::string_view name, int new_value) {
    const std::size_t i = index_of(name);
    if (controls_[i].kind != ControlKind::List || controls_[i].value != new_value) {
        set_value(name, new_value);
        return;
    }
    if (behaviours_[i].on_change) behaviours_[i].on_change();
}

void Form1Model::edit_text(std::string_view name, std::string_view text) {
    Control& c = mutable_control(name);
    c.text = text;
    edited_box_ = name;
}

char Form1Model::key_press(std::string_view name, char key) {
    const Behaviour& b = behaviours_[index_of(name)];
    if (b.on_key_press) b.on_key_press();
    if (key == kEnter && b.enter_ends_entry) {
        move_focus(kBackground);
        return '\0';
    }
    if (b.upper_case) return static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    return key;
}

// Only a key that changed the text is an entry: the release of the Tab that
// brought the focus into a box just emptied, or of Shift or an arrow key,
// stores nothing.
void Form1Model::key_up(std::string_view name) {
    if (edited_box_ != name) return;
    edited_box_.clear();
    const Behaviour& b = behaviours_[index_of(name)];
    if (b.on_key_up) b.on_key_up();
}

void Form1Model::focus_in(std::string_view entered) {
    const std::string name(entered);
    if (focused_ == name) return;
    if (!focused_.empty()) {
        // The host moved the focus without reporting the leave first.
        focus_out(std::string(focused_));
        if (!focused_.empty()) return;
    }
    focused_ = name;
    edited_box_.clear();
    const bool returning = returning_focus_ == name;
    returning_focus_.clear();
    if (returning || !has_control(name)) return;
    if (behaviours_[index_of(name)].empty_on_focus) set_text(name, "");
}

void Form1Model::focus_out(std::string_view left) {
    const std::string name(left);
    if (name.empty() || focused_ != name) return;
    focused_.clear();
    if (!has_control(name)) return;
    const Behaviour& b = behaviours_[index_of(name)];
    if (b.on_lost_focus) b.on_lost_focus();
}

// A box that refused an entry takes the focus back showing the stored value
// again, rather than being emptied as when the technician enters it.
void Form1Model::return_focus(std::string_view box) {
    if (focused_ == box) return;
    returning_focus_ = box;
    move_focus(box);
}

void Form1Model::mouse_over_background() { move_focus(kBackground); }

void Form1Model::choose_page(Page page) {
    move_focus(kBackground);
    // A refused entry took the focus back into its box: the page stays in
    // front, or the box being put right would take keys out of sight.
    if (has_control(focused_)) return;
    page_ = page;
    host().part_changed(WindowPart::Page);
}

void Form1Model::choose_mode(Mode mode) {
    mode_ = mode;
    for (Control& c : controls_) {
        if (!locked_in_write_mode(c.name)) continue;
        c.enabled = mode == Mode::Modify;
        notify(c);
    }
    host().part_changed(WindowPart::Mode);
}

// ---------------------------------------------------------------- entry boxes

void Form1Model::settle_entry(EntryResult result, std::string_view box, const std::function<void()>& show,
                              AfterRefusal after_refusal, AfterAcceptance after_acceptance) {
    switch (result.outcome) {
        case EntryOutcome::Ignored: return;
        case EntryOutcome::Accepted:
            if (after_acceptance == AfterAcceptance::Show) show();
            return;
        case EntryOutcome::Refused:
            messages_.message(result.refusal, MessageSink::Icon::Warning);
            show();
            if (after_refusal == AfterRefusal::ReturnFocus) return_focus(box);
            return;
    }
}

void Form1Model::read_capcode() {
    for (int k = 0; k < kCapcodeCount; ++k) set_text(indexed("txtAddr", k), capcode_text(image_, k));
}

void Form1Model::read_logo() { set_text("txtLogo", logo_text(image_)); }
void Form1Model::read_pass() { set_text("txtPass", password_text(image_)); }
void Form1Model::read_lock1() { set_text("txtLock1", lock_code_text(image_)); }

void Form1Model::READ_CONTROL() {
    set_text("txtControl(0)", code_byte_text(image_, kPhraseCodeByte));
    set_text("txtControl(1)", code_byte_text(image_, kMusicCodeByte));
}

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
    messages_.message(msg::kFrequencyNotNumeric, MessageSink::Icon::Warning);
    read_freq();
    return_focus("txtFreq");
}

void Form1Model::frequency_check() { settle_frequency(enter_frequency(image_, text("txtFreq"), synth_settings())); }

// What follows a frequency check, whoever ran it: the box leaving, the band
// list or the band-5 spacing list.
void Form1Model::settle_frequency(const FrequencyCheck& check) {
    channel_khz_ = check.channel_khz;
    if (check.refused()) {
        messages_.message(check.message, MessageSink::Icon::Warning);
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

// ---------------------------------------------------------------- menu commands

// An entry still being typed is finished first; a refused frequency then
// cancels the command (and is forgotten, so the next command runs).
bool Form1Model::pending_entry_refused() {
    move_focus(kBackground);
    host().let_events_run();
    if (!freq_entry_error_) return false;
    freq_entry_error_ = false;
    return true;
}

void Form1Model::pager_command(PendingOp op) {
    pending_op_ = op;
    if (pending_entry_refused()) return;
    if (hooks_.run_programming_window) hooks_.run_programming_window(op);
}

bool Form1Model::choose_file_to_open() {
    if (!dialogs_) return false;
    for (;;) {
        const auto chosen = dialogs_->choose_file_to_open(app_path_);
        if (!chosen) return false;
        if (file_exists(*chosen)) {
            table_path_ = *chosen;
            return true;
        }
        messages_.message(kFileNotExist, MessageSink::Icon::Warning);
    }
}

bool Form1Model::choose_file_to_save() {
    if (!dialogs_) return false;
    for (;;) {
        const auto chosen = dialogs_->choose_file_to_save(app_path_);
        if (!chosen) return false;
        if (!file_exists(*chosen) || messages_.ask_yes_no(kOverwriteQuestion)) {
            table_path_ = *chosen;
            return true;
        }
    }
}

void Form1Model::open_command() {
    if (freq_entry_error_) {
        freq_entry_error_ = false;
        return;
    }
    if (!quiet_file_op_) {
        move_focus(kBackground);
        host().let_events_run();
        if (!choose_file_to_open()) return;
    }
    if (!read_table_file(text_of_native_name(table_path_), image_).ok) return;
    // The refresh shows the spacing list of the band it finds again; hidden
    // before a read that failed, the list would stay away in band 4.
    if (!quiet_file_op_) set_visible("cboChannel", false);
    recognise_band_and_refresh();
    show_table_path_in_caption();
}

void Form1Model::save_as_command() {
    if (pending_entry_refused()) return;
    if (!quiet_file_op_ && !choose_file_to_save()) return;
    const QString path = text_of_native_name(table_path_);
    const TableFileResult saved = write_table_file(path, image_, band(), pll_mutl_);
    if (!saved.ok) {
        // Settings that were not written must never look saved.
        messages_.message(save_failure_text(path, saved.error).toStdString(), MessageSink::Icon::Warning);
        return;
    }
    show_table_path_in_caption();
}

void Form1Model::save_command() {
    quiet_file_op_ = true;
    save_as_command();
    quiet_file_op_ = false;
}

void Form1Model::show_table_path_in_caption() {
    const std::size_t bracket = caption_.find('[');
    if (bracket == std::string::npos)
        caption_ += " - [" + table_path_ + "]";
    else
        caption_ = caption_.substr(0, bracket + 1) + table_path_ + "]";
    host().part_changed(WindowPart::Caption);
}

// ---------------------------------------------------------------- start-up

void Form1Model::start_up(const std::string& app_path) {
    if (hooks_.calibrate_delay) hooks_.calibrate_delay();
    app_path_ = app_path;
    host().record_layout();
    if (hooks_.create_board_link) hooks_.create_board_link();

    // load_defaults
    image_ = default_image();
    caption_ = std::string(link_kind_ == LinkKind::Usb ? "Tessaloran USB " : "Tessaloran ") + std::string(kVersionText);
    host().part_changed(WindowPart::Caption);
    set_visible("lblMsg", link_kind_ == LinkKind::Usb);

    at_startup_ = true;
    loading_controls_ = true;
    loading_image_ = false;
    set_value("Combo1", 0);
    set_value("cboChannel", 1);
    loading_controls_ = false;
    set_value("cboDefault", kBand4);

    if (hooks_.board_present) hooks_.board_present();
    at_startup_ = false;

    set_value("cboChannel", 1);
    init_ctl();

    table_path_ = (std::filesystem::path(app_path_) / "default.tbl").string();
    if (file_exists(table_path_)) {
        quiet_file_op_ = true;
        open_command();
        quiet_file_op_ = false;
    }
}

// ---------------------------------------------------------------- what other windows use

void Form1Model::set_status(std::string_view text, Rgb color) {
    status_color_ = color;
    Control& status = mutable_control("lblMsg");
    status.text = text;
    notify(status);
}

void Form1Model::set_pager_menu_enabled(bool enabled) {
    pager_menu_enabled_ = enabled;
    host().part_changed(WindowPart::PagerMenu);
}

bool Form1Model::auto_increase(int k) const { return k == 0 ? auto_inc_1_ : auto_inc_2_; }

std::string Form1Model::capcode_box_text(int k) const { return text(indexed("txtAddr", k)); }

void Form1Model::set_capcode_box_text(int k, const std::string& text) { set_text(indexed("txtAddr", k), text); }

}  // namespace pagerprog
