#include "cli/console.h"

#include <algorithm>
#include <array>
#include <limits>
#include <istream>
#include <ostream>

namespace pagerprog::cli {

namespace {
// Carriage return, then erase to the end of the line.
constexpr std::string_view kEraseLine = "\r\x1b[K";
}  // namespace

void Console::result(std::string_view line) {
    clear_progress();
    out_ << line << '\n' << std::flush;
}

void Console::trouble(std::string_view line) {
    clear_progress();
    err_ << line << '\n' << std::flush;
}

void Console::complaint(std::string_view line) { trouble(std::string(kProgramName) + ": " + std::string(line)); }

// Back to the first of the progress lines, then erase to the end of the
// screen; a single line is erased where it stands.
std::string Console::erase_progress() const {
    if (progress_lines_ <= 1) return std::string(kEraseLine);
    return "\x1b[" + std::to_string(progress_lines_ - 1) + "A\r\x1b[J";
}

void Console::draw_progress(std::string_view lines) {
    if (!err_is_terminal_) return;
    err_ << erase_progress() << lines << std::flush;
    progress_lines_ = 1 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

void Console::clear_progress() {
    if (progress_lines_ == 0) return;
    err_ << erase_progress() << std::flush;
    progress_lines_ = 0;
}

bool Console::wait_for_enter(std::string_view prompt) {
    clear_progress();
    if (in_is_terminal_) err_ << prompt << std::flush;
    std::string answer;
    if (!read_answer(answer)) return false;
    return answer != "q" && answer != "Q";
}

std::optional<std::string> Console::read_line(std::string_view prompt) {
    clear_progress();
    if (in_is_terminal_) err_ << prompt << std::flush;
    std::string line;
    if (!read_answer(line)) return std::nullopt;
    const auto first = line.find_first_not_of(" \t\r");
    const auto last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

// Keeps at most kLongestAnswer characters of the line and skips the rest
// unstored, so a line without end cannot grow the program.
bool Console::read_answer(std::string& answer) {
    std::array<char, kLongestAnswer + 1> kept{};
    in_.get(kept.data(), static_cast<std::streamsize>(kept.size()), '\n');
    const std::streamsize taken = in_.gcount();
    answer.assign(kept.data(), static_cast<std::size_t>(taken));
    if (in_.eof()) return taken > 0;
    in_.clear();
    in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return true;
}

void ConsoleMessages::message(std::string_view text, Icon icon) {
    shown_.emplace_back(text);
    if (icon == Icon::Information) {
        if (holding_)
            held_.emplace_back(text);
        else
            console_.result(text);
        return;
    }
    if (icon == Icon::Warning) ++warnings_;
    console_.trouble(text);
}

void ConsoleMessages::detailed_message(std::string_view text, Icon icon, std::string_view details) {
    for (std::size_t start = 0; start < details.size();) {
        const std::size_t end = std::min(details.find('\n', start), details.size());
        console_.result(details.substr(start, end - start));
        start = end + 1;
    }
    message(text, icon);
}

void ConsoleMessages::release_held() {
    holding_ = false;
    for (const std::string& text : held_) console_.result(text);
    held_.clear();
}

bool ConsoleMessages::shown_since(std::size_t from, std::string_view text) const {
    return std::find(shown_.begin() + static_cast<std::ptrdiff_t>(std::min(from, shown_.size())), shown_.end(),
                     text) != shown_.end();
}

std::string ConsoleProgress::line(std::string_view caption, int value, int maximum) {
    const int shown = maximum <= 0 ? 1 : std::clamp(value, 0, maximum);
    const int whole = maximum <= 0 ? 1 : maximum;
    const int filled = shown * kBarWidth / whole;
    const int percent = shown * 100 / whole;
    std::string text(caption);
    if (!text.empty()) text += ' ';
    text += '[';
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
    text += "] ";
    const std::string number = std::to_string(percent);
    text.append(3 - std::min<std::size_t>(3, number.size()), ' ');
    return text + number + '%';
}

void ConsoleProgress::set_bar_visible(bool visible) {
    visible_ = visible;
    if (visible_)
        redraw();
    else
        console_.clear_progress();
}

void ConsoleProgress::set_bar_value(int value) {
    value_ = value;
    if (visible_) redraw();
}

void ConsoleProgress::set_caption(std::string_view text) {
    caption_ = text;
    if (visible_) redraw();
}

void ConsoleProgress::redraw() { console_.draw_progress(line(caption_, value_, maximum_)); }

}  // namespace pagerprog::cli
