#include "model/form1_model.h"

#include <cctype>
#include <functional>
#include <string>

#include "image/capcode.h"
#include "image/code_byte.h"
#include "image/logo.h"
#include "image/password.h"
#include "model/control_names.h"

namespace pagerprog {

namespace {

constexpr char kEnter = '\r';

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

}  // namespace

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

// ---------------------------------------------------------------- typing and focus

// The box takes the text as typing it would give it: emptied when entered,
// each character through the box's key rules and its check on every key,
// then left for the background, which runs its check on leaving. The first
// refusal ends the entry, as the refusing box takes the focus back.
bool Form1Model::enter(std::string_view box, std::string_view text) {
    const std::size_t before = warnings_shown_;
    const auto refused = [&] { return warnings_shown_ != before; };
    focus_in(box);
    std::string typed;
    edit_text(box, typed);
    if (text.empty()) key_up(box);
    for (const char key : text) {
        if (refused() || focused_ != box) break;
        if (const char shown = key_press(box, key)) {
            typed += shown;
            edit_text(box, typed);
        }
        key_up(box);
    }
    if (refused()) return false;
    if (focused_ == box) focus_out(box);
    return !refused();
}

bool Form1Model::pick(std::string_view name, int new_value) {
    const std::size_t before = warnings_shown_;
    choose(name, new_value);
    return warnings_shown_ == before;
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

// ---------------------------------------------------------------- entry boxes

void Form1Model::settle_entry(EntryResult result, std::string_view box, const std::function<void()>& show,
                              AfterRefusal after_refusal, AfterAcceptance after_acceptance) {
    switch (result.outcome) {
        case EntryOutcome::Ignored: return;
        case EntryOutcome::Accepted:
            if (after_acceptance == AfterAcceptance::Show) show();
            return;
        case EntryOutcome::Refused:
            warn(result.refusal);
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

}  // namespace pagerprog
