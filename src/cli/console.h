#pragma once
// The terminal in the place of the programming window: messages become lines
// (successes on standard output, refusals and failures on standard error) and
// the progress bar a line that redraws itself on a terminal and stays away
// when the output goes to a file or a pipe.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/host.h"

namespace pagerprog::cli {

inline constexpr const char* kProgramName = "pagerprog-cli";

class Console {
public:
    Console(std::ostream& out, std::ostream& err, std::istream& in, bool err_is_terminal, bool in_is_terminal)
        : out_(out), err_(err), in_(in), err_is_terminal_(err_is_terminal), in_is_terminal_(in_is_terminal) {}

    // A line of results, or of trouble. Either first takes the progress line away.
    void result(std::string_view line);
    void trouble(std::string_view line);
    // Trouble in the command line's own words, after its name; the window's
    // texts go out as they are.
    void complaint(std::string_view line);
    // Redraws the progress line (or lines, one under the other, when `lines`
    // holds line breaks); nothing unless standard error is a terminal.
    void draw_progress(std::string_view lines);
    void clear_progress();

    // Asks at the terminal (when there is one) and waits for a line; false
    // when the input has ended or the answer is "q".
    bool wait_for_enter(std::string_view prompt);
    // Asks (at a terminal) and reads one line, as a barcode scanner types
    // it, without its surrounding blanks; nothing when the input has ended.
    std::optional<std::string> read_line(std::string_view prompt);

    // The longest answer to a prompt that is kept; the prompts need one letter.
    static constexpr std::size_t kLongestAnswer = 64;

private:
    bool read_answer(std::string& answer);
    std::string erase_progress() const;

    std::ostream& out_;
    std::ostream& err_;
    std::istream& in_;
    bool err_is_terminal_;
    bool in_is_terminal_;
    int progress_lines_ = 0;  // how many lines the progress takes now
};

// The message boxes of both windows, as lines. Remembers what it showed so a
// command can tell a refusal or a verify mismatch from a transfer failure.
class ConsoleMessages final : public MessageSink {
public:
    explicit ConsoleMessages(Console& console) : console_(console) {}

    void message(std::string_view text, Icon icon) override;
    // The details go to standard output, before the message.
    void detailed_message(std::string_view text, Icon icon, std::string_view details) override;
    // The command line never overwrites a file behind the technician's back.
    bool ask_yes_no(std::string_view) override { return false; }

    // Successes are kept back until release_held(): "Read Success!" waits
    // until the image read is safely in its file.
    void hold_successes() { holding_ = true; }
    void release_held();

    std::size_t count() const { return shown_.size(); }
    std::size_t warnings() const { return warnings_; }
    // Whether `text` was shown after the first `from` messages.
    bool shown_since(std::size_t from, std::string_view text) const;

private:
    Console& console_;
    std::vector<std::string> shown_;
    std::size_t warnings_ = 0;
    bool holding_ = false;
    std::vector<std::string> held_;
};

// The programming window's progress bar and caption as one line:
// "Writing Now....... [##########          ]  50%".
class ConsoleProgress final : public ProgressView {
public:
    static constexpr int kDesignMaximum = 76;  // the bar's maximum until a write sets its own
    static constexpr int kBarWidth = 30;

    explicit ConsoleProgress(Console& console) : console_(console) {}

    void set_bar_visible(bool visible) override;
    void set_bar_maximum(int maximum) override { maximum_ = maximum; }
    void set_bar_value(int value) override;
    void set_bar_color(Rgb) override {}
    void set_caption(std::string_view text) override;

    // The line as it is drawn; the bar shows full for values above its maximum.
    static std::string line(std::string_view caption, int value, int maximum);

private:
    void redraw();

    Console& console_;
    bool visible_ = false;
    int maximum_ = kDesignMaximum;
    int value_ = 0;
    std::string caption_;
};

}  // namespace pagerprog::cli
