#pragma once
// The main window without its widgets: every setting control's value, text,
// enabled and visible state, the window's shared flags, and every handler of
// the window as a method. The Qt window mirrors this model and forwards key,
// click and focus events to it, so the event rules live here once: a value
// set from code runs the control's change handler exactly when the value
// changes, `loading_controls` keeps the band and spacing lists quiet, and
// entry boxes are checked on key release or when they lose the focus.
//
// The model never keeps a setting apart from `pager_image`: each handler
// stores its change into the image at once, and `init_ctl` re-derives every
// control from the image.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frequency/frequency_check.h"
#include "frequency/synth_settings.h"
#include "image/entry.h"
#include "image/field_map.h"
#include "image/pager_image.h"
#include "link/host.h"
#include "operations/programming_flow.h"
#include "link/link_kind.h"
#include "model/file_dialogs.h"
#include "tables/table_file.h"

namespace pagerprog {

enum class ControlKind { CheckBox, List, TextBox, Label };

struct Control {
    std::string name;  // as the window names it: "chkCtl(10)", "txtFreq", "lblPLLR"
    ControlKind kind = ControlKind::Label;
    int value = 0;                      // check box: 0 or 1; list: position, -1 for none
    std::string text;                   // text box or label
    std::vector<std::string> entries;   // list entries, position 0 first
    int max_length = 0;                 // text box: most characters typed
    bool enabled = true;
    bool visible = true;
};

enum class Page { CodeAndFeatures, AlertAndStatus };
enum class Mode { Modify, Write };

// State of the window that belongs to no single control.
enum class WindowPart { Caption, Page, Mode, SpacingListStack, PagerMenu };

// The focus target that ends an entry: the window's background.
inline constexpr std::string_view kBackground = "picTabBack";

inline constexpr std::string_view kFileNotExist = "This file is not exit!";
inline constexpr std::string_view kOverwriteQuestion = "This file is arealy exist ! \nAre you sure overwrite this file?";
inline constexpr std::string_view kVersionText = "KV730_NB V5.10";

// What shows the model. Without one the model runs headless and keeps the
// keyboard focus itself.
class Form1Host {
public:
    virtual ~Form1Host() = default;
    virtual void control_changed(const Control& control) = 0;
    virtual void part_changed(WindowPart part) = 0;
    // Moves the keyboard focus to a control or to kBackground. The host reports
    // the move back through focus_out() of the box left and focus_in() of the
    // box entered, in that order, as soon as it happens.
    virtual void move_focus(std::string_view name) = 0;
    virtual void let_events_run() = 0;
    // Start-up step: remember the design geometry that every resize scales.
    virtual void record_layout() {}
};

// Calls the start-up and the Pager menu make into code written elsewhere.
// An empty hook is skipped.
struct Form1Hooks {
    std::function<void()> calibrate_delay;    // start-up: the parallel-port delay loop
    std::function<void()> create_board_link;  // start-up: serial port lister and board frames
    std::function<bool()> board_present;      // start-up: one board search, `at_startup` raised
    // Pager menu: shows the programming window for the operation.
    std::function<void(PendingOp)> run_programming_window;
};

class Form1Model final : public BoardStatusView, public MainWindowAccess {
public:
    Form1Model(LinkKind link_kind, MessageSink& messages);
    ~Form1Model() override;
    Form1Model(const Form1Model&) = delete;
    Form1Model& operator=(const Form1Model&) = delete;

    void attach(Form1Host* host);  // nullptr: headless
    void set_file_dialogs(FileDialogs* dialogs) { dialogs_ = dialogs; }
    Form1Hooks& hooks() { return hooks_; }

    // ---- the controls
    const std::vector<Control>& controls() const { return controls_; }
    const Control& control(std::string_view name) const;  // throws std::out_of_range
    bool has_control(std::string_view name) const;

    // ---- events: what the technician does (set_value is also how code sets a control)
    void set_value(std::string_view name, int value);             // check box or list
    // A technician's choice: a list runs its handler also for the entry it
    // already shows; a check box, clicked into the state it shows, is unchanged.
    void choose(std::string_view name, int value);
    void edit_text(std::string_view name, std::string_view text);  // typing changed a box
    // A typed character before it reaches the box: returns the character to
    // insert, or '\0' when the box swallows it.
    char key_press(std::string_view name, char key);
    void key_up(std::string_view name);
    void focus_in(std::string_view name);
    void focus_out(std::string_view name);
    void mouse_over_background();
    void choose_page(Page page);
    void choose_mode(Mode mode);

    // ---- the same, for a caller without a screen: each says whether the
    // window took it, or refused it with a warning
    // A whole entry into a text box, as typing it and leaving the box would make it.
    bool enter(std::string_view box, std::string_view text);
    // A check box clicked to `value`, or list position `value` picked.
    bool pick(std::string_view name, int value);
    // File ▸ Open with `path` chosen in the dialog.
    bool open_table(const std::string& path);
    // The 78 bytes Save writes, to `path`, leaving the window's own file as it is.
    TableFileResult write_table(const std::string& path) const;
    std::size_t warnings_shown() const { return warnings_shown_; }

    // ---- menu commands
    void pager_command(PendingOp op);
    void open_command();
    void save_command();
    void save_as_command();
    void focus_background() { move_focus(kBackground); }

    // ---- start-up and refresh
    void start_up(const std::string& app_path);
    void init_ctl();

    // ---- window state
    LinkKind link_kind() const { return link_kind_; }
    const std::string& caption() const { return caption_; }
    Page page() const { return page_; }
    Mode mode() const { return mode_; }
    SpacingList front_spacing_list() const { return front_list_; }
    bool pager_menu_enabled() const { return pager_menu_enabled_; }
    Rgb status_color() const { return status_color_; }
    const std::string& focused() const { return focused_; }

    // ---- shared flags and variables
    bool loading_controls() const { return loading_controls_; }
    bool loading_image() const { return loading_image_; }
    bool freq_entry_error() const { return freq_entry_error_; }
    bool quiet_file_op() const { return quiet_file_op_; }
    bool at_startup() const { return at_startup_; }
    int band() const;
    float channel_khz() const { return channel_khz_; }
    std::uint8_t pll_mutl() const { return pll_mutl_; }
    PendingOp pending_op() const { return pending_op_; }
    const std::string& app_path() const { return app_path_; }
    const std::string& table_path() const { return table_path_; }
    PagerImage& pager_image() { return image_; }
    const PagerImage& pager_image() const { return image_; }

    // ---- BoardStatusView: the status line `lblMsg` and the Pager menu
    void set_status(std::string_view text, Rgb color) override;
    void set_pager_menu_enabled(bool enabled) override;

    // ---- MainWindowAccess: what the programming window uses
    PagerImage& working_image() override { return image_; }
    // The band, step, multiplier and spacing lists as the window holds them.
    SynthSettings synth_settings() const;
    bool write_mode() const override { return mode_ == Mode::Write; }
    bool auto_increase(int k) const override;
    // Ticks or clears the k-th auto-increase box as a click would.
    void set_auto_increase(int k, bool on);
    std::string capcode_box_text(int k) const override;
    void set_capcode_box_text(int k, const std::string& text) override;
    void take_read_image(const PagerImage& image) override;

private:
    struct Behaviour {
        std::function<void()> on_change;  // check box or list: its Click
        // Text boxes.
        bool empty_on_focus = false;
        bool enter_ends_entry = false;
        bool upper_case = false;
        std::function<void()> on_key_press;
        std::function<void()> on_key_up;
        std::function<void()> on_lost_focus;
    };
    enum class AfterRefusal { KeepFocus, ReturnFocus };
    enum class AfterAcceptance { KeepText, Show };

    class HeadlessHost;

    // Building the controls.
    static Behaviour clicked(std::function<void()> on_change);
    void add_control(Control control, Behaviour behaviour);
    void add_check_box(std::string_view name, std::function<void()> on_change);
    void add_list(std::string_view name, std::vector<std::string> entries, std::function<void()> on_change);
    void add_text_box(std::string_view name, int max_length, Behaviour behaviour);
    void add_label(std::string_view name, std::string_view text);
    void build_field_controls();
    void store_bound(const FieldSpec& field);
    static int entry_length(FieldKind kind);
    Behaviour entry_behaviour(const FieldSpec& field);
    void build_frequency_controls();
    void build_window_controls();

    // Access and notification.
    std::size_t index_of(std::string_view name) const;
    Control& mutable_control(std::string_view name);
    int value(std::string_view name) const { return control(name).value; }
    const std::string& text(std::string_view name) const { return control(name).text; }
    void set_text(std::string_view name, std::string_view text);
    void set_visible(std::string_view name, bool visible);
    void notify(const Control& control);
    void warn(std::string_view text);
    Form1Host& host() { return *host_; }
    void move_focus(std::string_view name) { host().move_focus(name); }
    void return_focus(std::string_view box);

    // Entry boxes.
    void settle_entry(EntryResult result, std::string_view box, const std::function<void()>& show,
                      AfterRefusal after_refusal, AfterAcceptance after_acceptance);
    void read_capcode();
    void read_logo();
    void read_pass();
    void read_lock1();
    void READ_CONTROL();

    // Lists with their own rules.
    void alert_length_chosen();
    void AlertLength();
    void read_baud();
    void show_bound_controls();

    // Frequency, band and spacing.
    void frequency_key_up();
    void frequency_check();
    void settle_frequency(const FrequencyCheck& check);
    void read_freq();
    void apply_list_view(const SpacingListView& view);
    void band_chosen();
    void cbo_channel_chosen();
    void combo1_chosen();
    void recognise_band_and_refresh();

    // File commands.
    bool pending_entry_refused();
    bool take_file_to_open(const std::string& chosen);
    bool choose_file_to_open();
    bool choose_file_to_save();
    bool open_with(const std::function<bool()>& choose_file);
    void open_default_table();
    void show_table_path_in_caption();

    LinkKind link_kind_;
    MessageSink& messages_;
    FileDialogs* dialogs_ = nullptr;
    Form1Hooks hooks_;
    std::unique_ptr<HeadlessHost> headless_;
    Form1Host* host_ = nullptr;

    std::vector<Control> controls_;
    std::vector<Behaviour> behaviours_;
    std::map<std::string, std::size_t, std::less<>> index_;

    PagerImage image_;
    std::string caption_;
    Page page_ = Page::CodeAndFeatures;
    Mode mode_ = Mode::Modify;
    SpacingList front_list_ = SpacingList::CboChannel;
    bool pager_menu_enabled_ = true;
    Rgb status_color_ = kRgbBlack;
    std::string focused_;
    std::string returning_focus_;  // a box given the focus back after a refusal keeps its text
    std::string edited_box_;       // typing has changed its text since the last key release
    std::size_t warnings_shown_ = 0;

    bool loading_controls_ = false;
    bool loading_image_ = false;
    bool freq_entry_error_ = false;
    bool quiet_file_op_ = false;
    bool at_startup_ = false;
    bool auto_inc_1_ = false;
    bool auto_inc_2_ = false;
    float channel_khz_ = 0.0f;
    std::uint8_t pll_mutl_ = 0;
    PendingOp pending_op_ = PendingOp::Read;
    std::string app_path_;
    std::string table_path_;
};

}  // namespace pagerprog
