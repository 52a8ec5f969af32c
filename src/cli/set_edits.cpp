#include "cli/set_edits.h"

#include <algorithm>
#include <cctype>

#include "files/file_identity.h"
#include "frequency/bands.h"
#include "image/field_map.h"
#include "image/number_text.h"

namespace pagerprog::cli {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view field_control(std::string_view name) {
    const FieldSpec* field = find_field(name);
    return field ? field->control : std::string_view();
}

// "K=VALUE" with K one of 1 to 4: the capcode number and the value.
std::optional<std::pair<int, std::string_view>> capcode_pair(std::string_view text) {
    if (text.size() < 2 || text[1] != '=' || text[0] < '1' || text[0] > '4') return std::nullopt;
    return std::pair{text[0] - '0', text.substr(2)};
}

// The edits that name their control outright.
struct PlainOption {
    std::string_view option;
    std::string_view field;  // field-map name; empty for the band list
};
constexpr PlainOption kPlainOptions[] = {
    {"band", ""}, {"frequency", "synthesizer"}, {"logo", "logo"}, {"password", "password"}, {"lock", "lock_code"},
};

ParsedEdit edit_of(std::string option, std::string_view control, std::string_view value) {
    return {Edit{std::move(option), std::string(control), std::string(value)}, {}};
}

ParsedEdit refused(std::string why) { return {std::nullopt, std::move(why)}; }

std::optional<int> check_box_state(std::string_view value) {
    const std::string v = lower(trim_blanks(value));
    if (v == "1" || v == "on") return 1;
    if (v == "0" || v == "off") return 0;
    return std::nullopt;
}

// The entry as the list shows it, blanks and letter case aside; the band list
// also takes its position.
std::optional<int> list_position(const Control& list, std::string_view value) {
    const std::string wanted = lower(trim_blanks(value));
    for (std::size_t i = 0; i < list.entries.size(); ++i)
        if (lower(trim_blanks(list.entries[i])) == wanted) return static_cast<int>(i);
    if (list.name == "cboDefault" && wanted.size() == 1 && wanted[0] >= '0' &&
        wanted[0] < static_cast<char>('0' + list.entries.size()))
        return wanted[0] - '0';
    return std::nullopt;
}

std::string entries_text(const Control& list) {
    std::string text;
    for (const std::string& entry : list.entries) text += (text.empty() ? "\"" : ", \"") + entry + "\"";
    return text;
}

// What the technician reads beside the control.
std::string caption_of(std::string_view control) {
    for (const FieldSpec& field : field_map())
        if (field.control == control && !field.caption.empty()) return '"' + std::string(trim_blanks(field.caption)) + '"';
    return std::string(control);
}

// The spacing list the window offers in the band now chosen.
std::string spacing_list_control(const Form1Model& model) {
    const Band* band = band_at(model.band());
    if (!band) return {};
    switch (band->spacing_list) {
        case SpacingList::CboChannel: return "cboChannel";
        case SpacingList::Combo1: return "Combo1";
        case SpacingList::None: break;
    }
    return {};
}

// Characters, not bytes: every byte but the continuation bytes of UTF-8
// begins one.
std::size_t character_count(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

// The window's messages during the edits, each after the edit that met it,
// so that a script's log says which of its edits was refused.
class EditMessages final : public MessageSink {
public:
    explicit EditMessages(MessageSink& shown) : shown_(shown) {}
    void start(const Edit& edit) { edit_ = edit.option; }
    void message(std::string_view text, Icon icon) override {
        shown_.message(edit_.empty() ? std::string(text) : edit_ + ": " + std::string(text), icon);
    }
    bool ask_yes_no(std::string_view text) override { return shown_.ask_yes_no(text); }

private:
    MessageSink& shown_;
    std::string edit_;
};

}  // namespace

ParsedEdit parse_edit(std::string_view option, std::string_view value) {
    const std::string shown = "--" + std::string(option) + " " + std::string(value);
    // A key the boxes would take as Enter or worse never comes from a technician's typing.
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        return refused(shown + ": control characters cannot be typed into the window");
    for (const PlainOption& plain : kPlainOptions)
        if (option == plain.option)
            return edit_of(shown, plain.field.empty() ? "cboDefault" : field_control(plain.field), value);
    if (option == "spacing") return edit_of(shown, "", value);
    if (option == "capcode" || option == "capcode-enable") {
        const auto pair = capcode_pair(value);
        if (!pair) return refused(shown + ": give the capcode's number 1 to 4, '=' and the value");
        const std::string field = "capcode" + std::to_string(pair->first) + (option == "capcode" ? "" : "_enable");
        return edit_of(shown, field_control(field), pair->second);
    }
    if (option == "option") {
        const auto equals = value.find('=');
        if (equals == std::string_view::npos) return refused(shown + ": give NAME=VALUE");
        const std::string_view name = value.substr(0, equals);
        const FieldSpec* field = find_field(name);
        if (!field) return refused(shown + ": no field is named \"" + std::string(name) + "\" (`show` lists them)");
        if (field->kind == FieldKind::Synthesizer) return refused(shown + ": use --band, --spacing and --frequency");
        return edit_of(shown, field->control, value.substr(equals + 1));
    }
    return refused(shown + ": not an edit");
}

ExitStatus make_edit(TableSession& window, const Edit& edit, Console& console) {
    const std::string name = edit.control.empty() ? spacing_list_control(window.model()) : edit.control;
    if (name.empty()) {
        console.complaint(edit.option + ": the band chosen offers no channel spacing list");
        return ExitStatus::Refused;
    }
    const Control& control = window.model().control(name);
    if (!control.visible) {
        console.complaint(edit.option + ": the window hides " + caption_of(name) + " now");
        return ExitStatus::Refused;
    }
    bool made = true;
    switch (control.kind) {
        case ControlKind::CheckBox: {
            const auto state = check_box_state(edit.value);
            if (!state) {
                console.complaint(edit.option + ": a check box is 1 (on) or 0 (off)");
                return ExitStatus::Usage;
            }
            made = window.model().pick(name, *state);
            break;
        }
        case ControlKind::List: {
            const auto position = list_position(control, edit.value);
            if (!position) {
                console.complaint(edit.option + ": the list offers " + entries_text(control));
                return ExitStatus::Usage;
            }
            made = window.model().pick(name, *position);
            break;
        }
        case ControlKind::TextBox:
            // The window's box takes no more typing; the edit could not be made there either.
            if (character_count(edit.value) > static_cast<std::size_t>(control.max_length)) {
                console.complaint(edit.option + ": " + caption_of(name) + " takes at most " +
                                  std::to_string(control.max_length) + " characters");
                return ExitStatus::Refused;
            }
            made = window.model().enter(name, edit.value);
            break;
        case ControlKind::Label: break;
    }
    return made ? ExitStatus::Success : ExitStatus::Refused;
}

ExitStatus run_set(const std::string& path, const std::vector<Edit>& edits, Console& console) {
    ConsoleMessages shown(console);
    EditMessages messages(shown);
    TableSession window(messages);
    if (identity_of(path)) {
        const OpenedTable opened = window.open(path);
        if (!opened.result.ok) {
            console.complaint(path + ": " + opened.result.error);
            return ExitStatus::Failed;
        }
    }
    for (const Edit& edit : edits) {
        messages.start(edit);
        if (const ExitStatus status = make_edit(window, edit, console); status != ExitStatus::Success) return status;
    }
    const TableFileResult saved = window.save(path);
    if (!saved.ok) {
        console.complaint(path + ": " + saved.error);
        return ExitStatus::Failed;
    }
    return ExitStatus::Success;
}

}  // namespace pagerprog::cli
