#include "model/form1_model.h"

#include <functional>
#include <stdexcept>
#include <utility>

#include "boards/board_kinds.h"
#include "frequency/bands.h"
#include "frequency/spacing_lists.h"
#include "image/alerts.h"
#include "image/code_byte.h"
#include "image/default_image.h"
#include "image/field_map.h"
#include "image/logo.h"
#include "image/password.h"

namespace pagerprog {

namespace {

Control make_control(std::string_view name, ControlKind kind) {
    Control control;
    control.name = name;
    control.kind = kind;
    return control;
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

// Every refusal the window shows is a warning; counting them tells a caller
// without a screen whether what it did was taken.
void Form1Model::warn(std::string_view text) {
    ++warnings_shown_;
    messages_.message(text, MessageSink::Icon::Warning);
}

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

// ---------------------------------------------------------------- start-up

void Form1Model::start_up(const std::string& app_path) {
    if (hooks_.calibrate_delay) hooks_.calibrate_delay();
    app_path_ = app_path;
    host().record_layout();
    if (hooks_.create_board_link) hooks_.create_board_link();

    // load_defaults
    image_ = default_image();
    const BoardKind& board = board_kind(link_kind_);
    caption_ = std::string(board.caption_start) + std::string(kVersionText);
    host().part_changed(WindowPart::Caption);
    set_visible("lblMsg", board.shows_board_status);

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

    open_default_table();
}

}  // namespace pagerprog
