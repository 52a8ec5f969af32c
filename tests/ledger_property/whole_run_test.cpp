// The capcode series' one promise, tried as a bench full of technicians would
// try it: many random sequences of runs of pagerprog-cli (single writes,
// write series, gangs, updates of pagers written before, on one board or on
// every board of a station) against simulated boards, with failures of every kind
// in between (faulty boards, cables pulled mid-run, Ctrl-C once or twice,
// kill -9, two processes at once on one records folder, two stations on one
// PostgreSQL database and its server restarted under them), on two or three
// channels at once: series with one or
// both capcodes rising and group capcodes they share, single writes (some
// replacing an earlier pager with --replace) and a customer's list. The
// records are named by --records or by PAGERPROG_RECORDS, run by run; a
// folder's old production log may appear unreadable (a FIFO in its place),
// which stops every run until the technician starts the ledger without it.
// Afterwards no enabled capcode may be held by two pagers on one channel but
// a group capcode within its series. What
// the pagers hold is judged only from the boards' own frame logs
// (pager_census.h), never from the programmer's output or records; what the
// technician sees decides only which pagers go to the reject bin: those the
// programmer said failed, as on a real bench (a sound board's answer can come
// too late on a loaded machine, and the capcode then goes to the next pager).
//
// PAGERPROG_LEDGER_RUNS sets the number of sequences (a longer soak);
// PAGERPROG_LEDGER_SEED replays one: sequence i runs with seed SEED + i, and
// every failure names the seed of its own sequence.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "image/pager_image.h"
#include "pager_census.h"
#include "postgres_cluster.h"

namespace pagerprog::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kDefaultSequences = 6;
// A run that takes longer has hung: no run of these sizes needs a minute.
constexpr auto kRunLimit = std::chrono::seconds(90);
constexpr auto kStep = milliseconds(10);
// A technician whose board keeps failing gives up after so many tries ("q").
constexpr std::size_t kMostPrompts = 8;

const std::vector<std::string> kFaults = {"wrong-checksum", "wrong-ack", "changed-read-byte",
                                          "silent",         "hang-up",   "short-reply"};

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string last_lines(const std::string& text, std::size_t n) {
    const auto all = lines_of(text);
    std::string kept;
    for (std::size_t i = all.size() > n ? all.size() - n : 0; i < all.size(); ++i) kept += "      " + all[i] + "\n";
    return kept;
}

// The channels a bench programs for, as `pagerprog-cli set` is told them:
// band, frequency (10-Hz units) and the baud rate's list entry. No two alike.
struct ChannelChoice {
    const char* band;
    const char* frequency;
    const char* baud;
};
const std::vector<ChannelChoice> kChannels = {
    {"4", "15287500", "1200 bps"}, {"4", "15287500", " 512 bps"}, {"4", "15312500", "1200 bps"},
    {"2", "45400000", "2400 bps"}, {"0", "93101250", "1200 bps"},
};

// A capcode slot of a table file: its value, or nothing to keep the one the
// file has, and whether it is enabled.
struct Slot {
    std::optional<std::int32_t> value;
    bool enabled = false;
};

// A table file on a channel (made by the program's own `set`), with its
// capcodes stored byte by byte as the pager's memory map lays them out.
void write_table(const std::string& channel_file, const std::string& path, const std::array<Slot, 4>& slots) {
    std::string bytes = ChildProcess::contents(channel_file);
    if (bytes.size() != kImageSize + 2) throw std::runtime_error(channel_file + " is no table file");
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const std::size_t base = 0x08 + 4 * k;
        if (const auto value = slots[k].value) {
            bytes[base] = static_cast<char>((*value >> 16) & 0x7F);
            bytes[base + 1] = static_cast<char>((*value >> 8) & 0xFF);
            bytes[base + 2] = static_cast<char>(*value & 0xFF);
        }
        bytes[base] = static_cast<char>((bytes[base] & 0x7F) | (slots[k].enabled ? 0x80 : 0));
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a table file is written as.
// An update's template re-programs pagers an earlier run wrote onto its
// channel, each keeping its capcodes.
enum class TableKind { Series, Single, List, Update };

struct TableFile {
    std::string name;  // in every station's folder, and the name of its series
    std::size_t channel = 0;
    TableKind kind = TableKind::Series;
    // The capcodes every pager of its series holds alike, by slot.
    std::set<SlotCapcode> shared;
    // A run of it wrote a pager: the runs after it go on with --continue.
    bool written = false;
    // The pagers its runs wrote into, by run number.
    std::vector<std::pair<int, BoardPager>> pagers;
};

enum class Disruption { None, CtrlC, CtrlCTwice, Kill, Unplug, ServerRestart };

const char* name_of(Disruption d) {
    switch (d) {
    case Disruption::None: return "none";
    case Disruption::CtrlC: return "Ctrl-C";
    case Disruption::CtrlCTwice: return "Ctrl-C twice";
    case Disruption::Kill: return "kill -9";
    case Disruption::Unplug: return "unplug a board";
    case Disruption::ServerRestart: return "restart the database server";
    }
    return "";
}

// One simulated board of the bench, as a program of its own that can be
// pulled out (killed) and plugged back in (started again on the same port
// name, with the same pager still attached).
struct Board {
    std::string link;
    std::string fault;
    std::unique_ptr<ChildProcess> sim;
    std::optional<Clock::time_point> plug_back_at;
    int starts = 0;
};

// One run of the programmer, with what befalls it.
struct Run {
    int station = 0;
    std::vector<std::size_t> boards;
    std::vector<std::string> args;
    Disruption disruption = Disruption::None;
    milliseconds at{0};
    std::size_t unplugged = 0;  // which of `boards`
    milliseconds plug_back_after{0};

    bool gang = false;
    bool update = false;  // its boards get pagers from the pile of those that passed
    std::size_t table = 0;  // which of the sequence's table files
    bool replacing = false;  // a single write with --replace
    int number = 0;
    std::size_t writes_before = 0;  // the frame log's write lines of its boards at its start
    int series_pager = 1;    // the pager of a write series the programmer is at
    std::size_t err_read = 0;  // how much of a gang's errors the technician has read
    bool judged = false;

    std::unique_ptr<ChildProcess> process;
    Clock::time_point started;
    std::size_t prompts_answered = 0;
    bool disrupted = false;
    bool hung = false;
    std::optional<Clock::time_point> second_ctrl_c_at;
};

class Sequence {
public:
    Sequence(std::uint64_t seed, PostgresCluster* cluster, int number) : seed_(seed), rng_(seed), cluster_(cluster) {
        char pattern[] = "/tmp/pagerprog-ledgerprop-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
        dir_ = pattern;
        frame_log_ = dir_ + "/frames.log";
        if (cluster && pick(10) < 3) {
            records_ = cluster->url(cluster->create_database("sequence" + std::to_string(number)));
            stations_ = 2;
            postgres_ = true;
        } else {
            records_ = dir_ + "/records";
            stations_ = pick(10) < 4 ? 2 : 1;
            unreadable_log_ = pick(8) == 0;
            if (unreadable_log_) plant_unreadable_log();
        }
        rising_ = pick(4) == 0 ? "1,2" : "1";
        for (int s = 0; s < stations_; ++s) std::filesystem::create_directories(station_dir(s));
        make_table_files();
        for (int s = 0; s < stations_; ++s) {
            const int boards = 1 + static_cast<int>(pick(3));
            for (int b = 0; b < boards; ++b) {
                boards_.push_back({dir_ + "/station" + std::to_string(s) + "-board" + std::to_string(b),
                                   pick(10) < 2 ? kFaults[pick(kFaults.size())] : "none", nullptr, {}, 0});
                station_boards_.resize(static_cast<std::size_t>(stations_));
                station_boards_[static_cast<std::size_t>(s)].push_back(boards_.size() - 1);
            }
        }
        trace_ << "sequence seed " << seed_ << ": records " << (postgres_ ? "PostgreSQL" : "SQLite folder")
               << (unreadable_log_ ? " whose log is a FIFO" : "") << ", "
               << stations_ << (postgres_ ? " stations" : " process(es)") << ", auto-increase " << rising_ << "\n"
               << tables_trace_.str();
        for (const Board& b : boards_) trace_ << "  board " << b.link << " fault " << b.fault << "\n";
    }

    ~Sequence() {
        for (Board& b : boards_) b.sim.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void play() {
        for (Board& b : boards_) plug_in(b);
        const int steps = 3 + static_cast<int>(pick(3));
        for (int step = 1; step <= steps; ++step) {
            std::vector<Run> runs;
            const bool both = stations_ == 2 && (postgres_ || pick(3) != 0);
            for (int s = 0; s < stations_; ++s)
                if (both || s == static_cast<int>(pick(static_cast<std::uint64_t>(stations_))))
                    runs.push_back(plan_run(s));
            if (runs.empty()) runs.push_back(plan_run(0));
            trace_ << "step " << step << ":\n";
            play_step(runs);
            if (unreadable_log_) start_without_log();
        }
        for (Board& b : boards_)
            if (!b.sim || b.sim->ended()) plug_in(b);
        for (Board& b : boards_) b.sim.reset();
    }

    // What the boards say the pagers hold.
    std::vector<SharedCapcode> judge() const {
        const PagerCensus census(lines_of(ChildProcess::contents(frame_log_)), rejected_, series_of_);
        counted_pagers_ = census.counted().size();
        return census.shared();
    }
    std::size_t counted_pagers() const { return counted_pagers_; }
    // The fewest pagers the census must count: one for every run that
    // surely passed a pager the technician kept.
    std::size_t surely_counted() const {
        return static_cast<std::size_t>(std::count_if(surely_passed_.begin(), surely_passed_.end(), [&](const auto& pagers) {
            return std::any_of(pagers.begin(), pagers.end(), [&](const BoardPager& p) { return !in_reject_bin(p); });
        }));
    }
    // A pager attached again is known by its new place from then on: it is
    // in the reject bin when any of its places is.
    bool in_reject_bin(BoardPager pager) const {
        for (;;) {
            if (rejected_.count(pager)) return true;
            const auto moved = moved_to_.find(pager);
            if (moved == moved_to_.end()) return false;
            pager = moved->second;
        }
    }
    std::string trace() const { return trace_.str(); }

    // The frame log's lines about `value`, without the image bytes.
    std::string frame_lines_with(std::int32_t value) const {
        std::string found;
        int number = 0;
        for (std::string line : lines_of(ChildProcess::contents(frame_log_))) {
            ++number;
            const auto image = line.find(" image=");
            if (image != std::string::npos) line.erase(image);
            if (line.find(std::to_string(value)) != std::string::npos || line.find(" attach") != std::string::npos ||
                line.find(" start") != std::string::npos)
                found += "  " + std::to_string(number) + ": " + line + "\n";
        }
        return found;
    }

private:
    std::uint64_t pick(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_); }
    std::int32_t pick_capcode(std::int32_t lowest, std::uint64_t n) {
        return lowest + static_cast<std::int32_t>(pick(n));
    }

    // The series' table files on two or three channels (a third file may
    // share a channel with another series), one table file of single writes
    // per channel and a customer's list. Capcode ranges: series 1st capcodes
    // below 1000000, 2nd capcodes from 1000000, group capcodes from 1950000,
    // single writes from 1960000, the list from 2000000; every channel starts alike, so
    // only the channel tells their pagers apart.
    void make_table_files() {
        const std::size_t series = 2 + pick(2);
        std::vector<std::size_t> channels = {pick(kChannels.size())};
        channels.push_back((channels[0] + 1 + pick(kChannels.size() - 1)) % kChannels.size());
        if (series == 3) channels.push_back(pick(kChannels.size()));
        const std::int32_t capcode1 = pick_capcode(1000, 900000);
        const std::int32_t capcode2 = pick_capcode(1000000, 900000);
        const std::optional<std::int32_t> group =
            pick(2) ? std::optional<std::int32_t>(pick_capcode(1950000, 10000)) : std::nullopt;
        for (std::size_t i = 0; i < series; ++i) {
            const auto apart = static_cast<std::int32_t>(pick(2) * 100 * i);
            TableFile t{"bench" + std::to_string(i) + ".tbl", channels[i], TableKind::Series, {}, false, {}};
            if (rising_ == "1") t.shared.insert({1, capcode2 + apart});
            if (group) t.shared.insert({2, *group});
            make_table(t, {Slot{capcode1 + apart, true}, Slot{capcode2 + apart, true}, Slot{group, group.has_value()},
                           Slot{}});
        }
        // Its group capcode disabled: no address of the single write's pager.
        const std::int32_t single = pick_capcode(1960000, 40000);
        for (const std::size_t channel : std::set<std::size_t>(channels.begin(), channels.end()))
            make_table({"single" + std::to_string(channel) + ".tbl", channel, TableKind::Single, {}, false, {}},
                       {Slot{single, true}, Slot{single + 1, true}, Slot{group, false}, Slot{}});
        const std::int32_t listed = pick_capcode(2000000, 90000) / 10 * 10;
        std::string list = "capcode1,capcode2,holder\r\n";
        for (int line = 0; line < 4; ++line)
            list += std::to_string(listed + line) + "," + (pick(2) ? std::to_string(listed + 5 + line) : "") +
                    ",holder " + std::to_string(line) + "\r\n";
        for (int s = 0; s < stations_; ++s) std::ofstream(station_dir(s) + "/list.csv", std::ios::binary) << list;
        tables_trace_ << "  list.csv: " << list;
        make_table({"listed.tbl", channels[0], TableKind::List, {{1, listed + 9}}, false, {}},
                   {Slot{listed, true}, Slot{listed + 9, true}, Slot{group, false}, Slot{}});
        // Update templates on the series' channels and one drawn from all:
        // a pager updated moves to another channel or stays on its own.
        std::set<std::size_t> update_channels(channels.begin(), channels.end());
        update_channels.insert(pick(kChannels.size()));
        for (const std::size_t channel : update_channels)
            make_table({"update" + std::to_string(channel) + ".tbl", channel, TableKind::Update, {}, false, {}},
                       {Slot{}, Slot{}, Slot{}, Slot{}});
    }

    // The file of a channel, made once by the program's own `set`.
    std::string channel_file(std::size_t channel) {
        const std::string path = dir_ + "/channel" + std::to_string(channel) + ".tbl";
        if (std::filesystem::exists(path)) return path;
        const ChannelChoice& c = kChannels[channel];
        ChildProcess set({{PAGERPROG_CLI_EXE, "set", path, "--band", c.band, "--frequency", c.frequency, "--option",
                           std::string("baud_rate=") + c.baud},
                          dir_, path + ".out", path + ".err", false});
        set.wait();
        if (set.exit_code() != 0) throw std::runtime_error("set " + path + ": " + set.err());
        return path;
    }

    void make_table(TableFile table, const std::array<Slot, 4>& slots) {
        const std::string from = channel_file(table.channel);
        for (int s = 0; s < stations_; ++s) write_table(from, station_dir(s) + "/" + table.name, slots);
        const ChannelChoice& c = kChannels[table.channel];
        tables_trace_ << "  " << table.name << ": band " << c.band << ", " << c.frequency << ", " << c.baud
                      << ", capcodes";
        for (const Slot& slot : slots)
            tables_trace_ << ' ' << (slot.value ? std::to_string(*slot.value) : "-") << (slot.enabled ? "" : " (off)");
        tables_trace_ << "\n";
        tables_.push_back(std::move(table));
    }

    std::size_t table_of(TableKind kind, std::size_t channel) const {
        for (std::size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i].kind == kind && tables_[i].channel == channel) return i;
        throw std::logic_error("no such table file");
    }
    std::size_t random_table(TableKind kind) {
        std::vector<std::size_t> of_kind;
        for (std::size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i].kind == kind) of_kind.push_back(i);
        return of_kind[pick(of_kind.size())];
    }

    std::string station_dir(int s) const { return dir_ + "/station" + std::to_string(s); }

    std::string ports_of(const std::vector<std::size_t>& boards) const {
        std::string ports;
        for (const std::size_t b : boards) ports += (ports.empty() ? "" : ",") + boards_[b].link;
        return ports;
    }

    Run plan_run(int station) {
        Run run;
        run.station = station;
        const auto& mine = station_boards_[static_cast<std::size_t>(station)];
        run.table = random_table(TableKind::Series);
        const auto kind = pick(23);
        if (kind < 4) run.table = table_of(TableKind::Single, tables_[run.table].channel);
        if (kind >= 4 && kind < 6) run.table = table_of(TableKind::List, tables_[0].channel);
        run.update = kind >= 20;
        if (run.update) run.table = random_table(TableKind::Update);
        const bool go_on = tables_[run.table].written;
        const std::string table = station_dir(station) + "/" + tables_[run.table].name;
        std::vector<std::string> args;
        if (kind < 4) {
            run.boards = {mine[pick(mine.size())]};
            args = {"write", "--port", boards_[run.boards[0]].link, table};
            run.replacing = pick(2) == 0;
            if (run.replacing) args.push_back("--replace");
        } else if (kind < 6) {
            run.boards = {mine[pick(mine.size())]};
            args = {"write", "--port", boards_[run.boards[0]].link, table, "--plan", station_dir(station) + "/list.csv"};
            if (go_on) args.push_back("--continue");
        } else if (kind < 9) {
            run.boards = {mine[pick(mine.size())]};
            args = {"write", "--port", boards_[run.boards[0]].link, table};
            if (go_on)
                args.push_back("--continue");
            else
                args.insert(args.end(), {"--count", "1", "--auto-increase", rising_});
        } else if (kind < 14) {
            run.boards = {mine[pick(mine.size())]};
            args = {"write", "--port", boards_[run.boards[0]].link, table, "--count", std::to_string(2 + pick(3)),
                    "--auto-increase", rising_};
            if (go_on) args.push_back("--continue");
        } else if (kind < 20) {
            run.gang = true;
            run.boards = mine;
            args = {"gang", table, "--ports", ports_of(mine), "--rounds", std::to_string(1 + pick(3)), "--auto-increase",
                    rising_};
            if (go_on) args.push_back("--continue");
        } else if (kind < 21) {
            run.boards = {mine[pick(mine.size())]};
            args = {"update", "--port", boards_[run.boards[0]].link, table};
        } else {
            run.gang = true;
            run.boards = mine;
            args = {"update", table, "--ports", ports_of(mine), "--rounds", std::to_string(1 + pick(2))};
        }
        const bool by_environment = pick(2) == 0;
        if (!by_environment) args.insert(args.end(), {"--records", records_});
        run.args = with_station_name(station, args, by_environment);
        const auto roll = pick(100);
        run.disruption = roll < 40   ? Disruption::None
                         : roll < 52 ? Disruption::CtrlC
                         : roll < 60 ? Disruption::CtrlCTwice
                         : roll < 80 ? Disruption::Kill
                         : roll < 92 || !postgres_ ? Disruption::Unplug
                                                   : Disruption::ServerRestart;
        run.at = milliseconds(pick(2500));
        run.unplugged = pick(run.boards.size());
        run.plug_back_after = milliseconds(100 + pick(800));
        trace_ << "  station " << station << ": " << (by_environment ? "PAGERPROG_RECORDS=" + records_ + " " : "")
               << "pagerprog-cli";
        for (const std::string& a : args) trace_ << ' ' << a;
        trace_ << "\n    then " << name_of(run.disruption) << " at " << run.at.count() << " ms\n";
        return run;
    }

    // Two stations are two machines: as root each runs under a host name
    // of its own, which is the station the ledger records.
    std::vector<std::string> with_station_name(int station, const std::vector<std::string>& args,
                                               bool records_by_environment) const {
        std::vector<std::string> argv;
        if (postgres_ && ::geteuid() == 0)
            argv = {"unshare", "--uts", "--", "/bin/sh", "-c", "hostname \"$1\" && shift && exec \"$@\"", "sh",
                    "station" + std::to_string(station)};
        if (records_by_environment) argv.insert(argv.end(), {"env", "PAGERPROG_RECORDS=" + records_});
        argv.push_back(PAGERPROG_CLI_EXE);
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    // An old production log that cannot be read: the ledger would deal its
    // pagers' capcodes again without it, so nothing is written until the
    // technician says to start without it.
    void plant_unreadable_log() {
        std::filesystem::create_directories(records_);
        if (::mkfifo((records_ + "/log.csv").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    }

    // After the first step, which wrote nothing: the technician reads the
    // message and starts the ledger without the log.
    void start_without_log() {
        unreadable_log_ = false;
        std::size_t writes = 0;
        const std::string log = ChildProcess::contents(frame_log_);
        for (const Board& b : boards_) writes += occurrences(log, b.link + " write ");
        EXPECT_EQ(writes, 0u) << "seed " << seed_ << ": a pager was written while the log could not be read";
        const std::string stem = dir_ + "/start-without-log";
        ChildProcess started({{PAGERPROG_CLI_EXE, "ledger", "start-without-log", "--records", records_}, dir_,
                              stem + ".out", stem + ".err", false});
        started.wait();
        EXPECT_EQ(started.how_it_ended(), "exit 0") << "seed " << seed_ << ": " << started.err();
        trace_ << "  pagerprog-cli ledger start-without-log: " << started.how_it_ended() << "\n";
    }

    void plug_in(Board& b) {
        b.sim.reset();
        std::filesystem::remove(returning_file(b));
        ++b.starts;
        const std::string stem = b.link + "." + std::to_string(b.starts);
        std::vector<std::string> argv = {PAGERPROG_BOARDSIM_EXE, "--link", b.link, "--frame-log", frame_log_,
                                         "--programming-ms", "20"};
        if (b.fault != "none") argv.insert(argv.end(), {"--fault", b.fault});
        b.sim = std::make_unique<ChildProcess>(ChildProcess::Options{argv, dir_, stem + ".out", stem + ".err", false});
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (b.sim->out().empty() && !b.sim->ended() && Clock::now() < deadline) std::this_thread::sleep_for(kStep);
        if (b.sim->out().empty())
            throw std::runtime_error("board " + b.link + " did not start: " + b.sim->err());
        b.plug_back_at.reset();
    }

    // The port name goes first, as a USB device node does when the cable is
    // pulled. A killed board would leave it behind, pointing to a terminal
    // number the system soon gives to another terminal: a programmer still
    // searching would then open a board of another test running beside this
    // one and take its answers.
    void pull_out(Board& b, milliseconds plug_back_after) {
        std::error_code ignored;
        std::filesystem::remove(b.link, ignored);
        b.sim->signal(SIGKILL);
        b.sim->wait();
        b.plug_back_at = Clock::now() + plug_back_after;
    }

    // A programmer ended by a signal never gave back its ports' exclusive
    // use; a USB adapter's driver forgets it at the last close, the boards'
    // pseudo-terminals are told to (else only root could open them again).
    void free_ports_of_killed(const Run& run) {
        for (const std::size_t i : run.boards) {
            Board& b = boards_[i];
            if (b.sim && !b.sim->ended()) b.sim->signal(SIGUSR2);
        }
    }

    static std::string returning_file(const Board& b) { return b.link + ".returning"; }

    // How many pagers were attached to the board after its first.
    static std::size_t attaches_on(const std::string& log, const Board& b) {
        return occurrences(log, b.link + " attach\n") + occurrences(log, b.link + " attach returned=");
    }

    // The pagers that passed earlier runs and lie in the pile, off every
    // board, by the census of the frame log so far.
    std::vector<CountedPager> passed_pile(const std::string& log) const {
        std::set<BoardPager> on_boards;
        for (const Board& b : boards_) on_boards.insert(pager_on(b));
        std::vector<CountedPager> pile;
        const PagerCensus census(lines_of(log), rejected_, series_of_);
        for (const CountedPager& p : census.counted())
            if (!on_boards.count(p.place)) pile.push_back(p);
        return pile;
    }

    // The image the frame log's line `number` says was written.
    static std::string image_hex_of(const std::string& log, int number) {
        const std::string line = lines_of(log).at(static_cast<std::size_t>(number - 1));
        return line.substr(line.find(" image=") + 7);
    }

    // The technician takes the pagers off the boards and attaches new ones;
    // for an update, one each from the pile of pagers that passed (a new one
    // when the pile is empty).
    void attach_pagers(const std::vector<std::size_t>& boards, bool from_pile) {
        std::vector<std::pair<const Board*, std::size_t>> expected;
        const std::string log = ChildProcess::contents(frame_log_);
        std::vector<CountedPager> pile = from_pile ? passed_pile(log) : std::vector<CountedPager>{};
        for (const std::size_t i : boards) {
            Board& b = boards_[i];
            if (!b.sim || b.sim->ended()) continue;
            if (!pile.empty()) {
                const auto taken = pile.begin() + static_cast<std::ptrdiff_t>(pick(pile.size()));
                std::ofstream(returning_file(b)) << taken->place.first << ' ' << taken->place.second << ' '
                                                 << image_hex_of(log, taken->log_line) << '\n';
                trace_ << "  attached again: " << taken->place.first << " pager " << taken->place.second << " on "
                       << b.link << "\n";
                moved_to_[taken->place] = {b.link, static_cast<int>(attaches_on(log, b)) + 1};
                pile.erase(taken);
            }
            expected.emplace_back(&b, attaches_on(log, b) + 1);
            b.sim->signal(SIGUSR1);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        for (const auto& [b, count] : expected) {
            while (attaches_on(ChildProcess::contents(frame_log_), *b) < count && Clock::now() < deadline)
                std::this_thread::sleep_for(kStep);
            // A pager the board did not take stays in the pile.
            std::filesystem::remove(returning_file(*b));
        }
    }

    // The pager now on a board, by the census's count.
    BoardPager pager_on(const Board& b) const {
        return {b.link, 1 + static_cast<int>(attaches_on(ChildProcess::contents(frame_log_), b))};
    }

    void reject(const Board& b) {
        const BoardPager pager = pager_on(b);
        if (rejected_.insert(pager).second) trace_ << "  reject bin: " << b.link << " pager " << pager.second << "\n";
    }

    // Before a prompt is answered, and once a run has ended: the pagers the
    // programmer said failed go to the reject bin. A gang names each failed
    // board on a line of its own ("PORT: capcodes: what went wrong"); a write
    // series asks for the same pager number again, or ends with fewer written.
    void reject_failed_pagers(Run& run, bool ended) {
        const std::string err = run.process->err();
        if (run.gang) {
            const auto whole = err.rfind('\n');
            if (whole == std::string::npos || whole < run.err_read) return;
            for (const std::string& line : lines_of(err.substr(run.err_read, whole + 1 - run.err_read)))
                for (const std::size_t i : run.boards)
                    if (line.rfind(boards_[i].link + ": ", 0) == 0 && line.find(" is marked superseded") == std::string::npos)
                        reject(boards_[i]);
            run.err_read = whole + 1;
            return;
        }
        const Board& board = boards_[run.boards[0]];
        if (!ended) {
            const std::string prompt = "Attach pager ";
            const auto asked_at = err.rfind(prompt);
            const int asked = asked_at == std::string::npos ? 0 : std::atoi(err.c_str() + asked_at + prompt.size());
            if (asked == run.series_pager) reject(board);
            run.series_pager = asked;
            return;
        }
        const std::string out = run.process->out();
        const auto tally = out.rfind(" pagers written.");
        if (tally != std::string::npos) {
            const auto line = out.rfind('\n', tally);
            const int written = std::atoi(out.c_str() + (line == std::string::npos ? 0 : line + 1));
            if (written < run.series_pager) reject(board);
            return;
        }
        // A single write: its exit status is its word, unless it was killed or stopped.
        const auto code = run.process->exit_code();
        if (code && *code != 0 && *code != 130) reject(board);
    }

    // The pagers now on the run's boards are its own, in its table file's
    // series (a single write's pager in none).
    void note_pagers_of(const Run& run) {
        TableFile& table = tables_[run.table];
        const bool own_capcodes = table.kind == TableKind::Single || table.kind == TableKind::Update;
        const PagerSeries series = own_capcodes ? PagerSeries{} : PagerSeries{table.name, table.shared};
        for (const std::size_t b : run.boards) {
            const BoardPager pager = pager_on(boards_[b]);
            series_of_[pager] = series;
            table.pagers.emplace_back(run.number, pager);
        }
    }

    std::size_t writes_on(const Run& run) const {
        const std::string log = ChildProcess::contents(frame_log_);
        std::size_t writes = 0;
        for (const std::size_t b : run.boards) writes += occurrences(log, boards_[b].link + " write ");
        return writes;
    }

    // A run that left at least one pager that passed for sure: it ended by
    // itself with status 0 and said so, on sound boards, untouched.
    bool surely_passed(const Run& run) const {
        if (run.process->exit_code() != 0 || (run.disrupted && run.disruption != Disruption::None)) return false;
        if (run.process->out().find("Write Success!") == std::string::npos) return false;
        return std::all_of(run.boards.begin(), run.boards.end(), [&](std::size_t b) { return boards_[b].fault == "none"; });
    }

    // The technician wrote this pager in place of the one written before
    // from the same table file (lost or broken): every other pager of that
    // table file goes back.
    void take_back_replaced(const Run& run) {
        for (const auto& [number, pager] : tables_[run.table].pagers)
            if (number != run.number && rejected_.insert(pager).second)
                trace_ << "  taken back: " << pager.first << " pager " << pager.second << "\n";
    }

    void settle(const Run& run) {
        if (writes_on(run) > run.writes_before) tables_[run.table].written = true;
        if (run.replacing) take_back_replaced(run);
        if (!surely_passed(run)) return;
        std::set<BoardPager> pagers;
        for (const std::size_t b : run.boards) pagers.insert(pager_on(boards_[b]));
        surely_passed_.push_back(pagers);
    }

    void start(Run& run) {
        attach_pagers(run.boards, run.update);
        run.number = ++runs_started_;
        note_pagers_of(run);
        run.writes_before = writes_on(run);
        const std::string stem = dir_ + "/run" + std::to_string(run.number);
        run.process = std::make_unique<ChildProcess>(
            ChildProcess::Options{run.args, station_dir(run.station), stem + ".out", stem + ".err", true});
        run.started = Clock::now();
    }

    void disrupt(Run& run) {
        run.disrupted = true;
        switch (run.disruption) {
        case Disruption::None: break;
        case Disruption::CtrlC: run.process->signal(SIGINT); break;
        case Disruption::CtrlCTwice:
            run.process->signal(SIGINT);
            run.second_ctrl_c_at = Clock::now() + milliseconds(50 + pick(400));
            break;
        case Disruption::Kill: run.process->signal(SIGKILL); break;
        case Disruption::Unplug: {
            Board& b = boards_[run.boards[run.unplugged]];
            if (b.sim && !b.sim->ended()) pull_out(b, run.plug_back_after);
            break;
        }
        case Disruption::ServerRestart:
            // Every station loses its connection at once; the server comes
            // back with what it had committed.
            cluster_->stop();
            std::this_thread::sleep_for(run.plug_back_after);
            cluster_->start();
            break;
        }
    }

    // Answers the programmer's questions, brings the disruptions, plugs
    // boards back in, until every run of the step has ended.
    void play_step(std::vector<Run>& runs) {
        for (Board& b : boards_)
            if (!b.sim || b.sim->ended()) plug_in(b);
        for (Run& run : runs) start(run);
        for (;;) {
            bool running = false;
            const auto now = Clock::now();
            for (Run& run : runs) {
                if (run.process->ended()) {
                    if (!run.judged) {
                        reject_failed_pagers(run, true);
                        if (!run.process->exit_code()) free_ports_of_killed(run);
                        settle(run);
                    }
                    run.judged = true;
                    continue;
                }
                running = true;
                if (!run.disrupted && now - run.started >= run.at) disrupt(run);
                if (run.second_ctrl_c_at && now >= *run.second_ctrl_c_at) {
                    run.process->signal(SIGINT);
                    run.second_ctrl_c_at.reset();
                }
                const std::size_t prompts = occurrences(run.process->err(), "press Enter");
                if (prompts > run.prompts_answered) {
                    run.prompts_answered = prompts;
                    reject_failed_pagers(run, false);
                    if (prompts >= kMostPrompts) {
                        run.process->type("q\n");
                    } else {
                        attach_pagers(run.boards, run.update);
                        note_pagers_of(run);
                        run.process->type("\n");
                    }
                }
                if (!run.hung && now - run.started > kRunLimit) {
                    run.hung = true;
                    ADD_FAILURE() << "PAGERPROG_LEDGER_SEED=" << seed_ << " PAGERPROG_LEDGER_RUNS=1: a run hung:\n"
                                  << trace_.str();
                    run.process->signal(SIGKILL);
                }
            }
            for (Board& b : boards_) {
                if (b.sim && b.sim->ended() && !b.plug_back_at) b.plug_back_at = now + milliseconds(300);
                if (b.plug_back_at && now >= *b.plug_back_at) plug_in(b);
            }
            if (!running) break;
            std::this_thread::sleep_for(kStep);
        }
        for (Run& run : runs) {
            trace_ << "  station " << run.station << " ended: " << run.process->how_it_ended() << "\n"
                   << last_lines(run.process->out(), 4) << last_lines(run.process->err(), 3);
        }
    }

    std::uint64_t seed_;
    std::mt19937_64 rng_;
    std::string dir_;
    std::string frame_log_;
    std::string records_;
    PostgresCluster* cluster_;
    bool postgres_ = false;
    bool unreadable_log_ = false;
    int stations_ = 1;
    std::string rising_;
    std::vector<Board> boards_;
    std::vector<std::vector<std::size_t>> station_boards_;
    int runs_started_ = 0;
    std::set<BoardPager> rejected_;
    std::map<BoardPager, BoardPager> moved_to_;
    std::vector<TableFile> tables_;
    std::map<BoardPager, PagerSeries> series_of_;
    std::vector<std::set<BoardPager>> surely_passed_;
    std::ostringstream tables_trace_;
    std::ostringstream trace_;
    mutable std::size_t counted_pagers_ = 0;
};

TEST(WholeRun, NoCapcodeIsEverHeldByTwoPagers) {
    // The programs started here are sanitized builds: their leaks are not
    // what this test is about.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const std::uint64_t seed = env_number("PAGERPROG_LEDGER_SEED", std::random_device{}());
    const auto sequences = static_cast<int>(env_number("PAGERPROG_LEDGER_RUNS", kDefaultSequences));
    std::cout << "PAGERPROG_LEDGER_SEED=" << seed << " PAGERPROG_LEDGER_RUNS=" << sequences << std::endl;

    std::unique_ptr<PostgresCluster> cluster;
    if (const auto why = PostgresCluster::binaries_missing())
        std::cout << "two stations on PostgreSQL left out: " << *why << std::endl;
    else
        cluster = std::make_unique<PostgresCluster>();

    std::size_t pagers = 0;
    std::size_t surely = 0;
    for (int i = 0; i < sequences; ++i) {
        Sequence sequence(seed + static_cast<std::uint64_t>(i), cluster.get(), i);
        sequence.play();
        const auto shared = sequence.judge();
        pagers += sequence.counted_pagers();
        surely += sequence.surely_counted();
        EXPECT_GE(sequence.counted_pagers(), sequence.surely_counted())
            << "PAGERPROG_LEDGER_SEED=" << seed + static_cast<std::uint64_t>(i)
            << " PAGERPROG_LEDGER_RUNS=1: the census missed pagers that passed\n"
            << sequence.trace();
        for (const SharedCapcode& s : shared)
            ADD_FAILURE() << "PAGERPROG_LEDGER_SEED=" << seed + static_cast<std::uint64_t>(i)
                          << " PAGERPROG_LEDGER_RUNS=1: " << describe(s) << "\n"
                          << sequence.trace() << "frame log (starts, attaches and lines with " << s.value << "):\n"
                          << sequence.frame_lines_with(s.value);
    }
    std::cout << sequences << " sequences, " << pagers << " pagers counted, " << surely
              << " at least by the runs that surely passed one" << std::endl;
    EXPECT_GT(pagers, 0u) << "no pager counted: the frame logs hold no pager that passed, so nothing was tried";
}

}  // namespace
}  // namespace pagerprog::test
