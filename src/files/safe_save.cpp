#include "files/safe_save.h"

#include <dirent.h>
#include "files/file_modes.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <utility>

#include "files/descriptor.h"
#include "files/file_kind.h"
#include "files/write_place.h"

namespace pagerprog {

namespace {

SaveResult failed(std::string why) { return {false, std::move(why)}; }

std::string reason_now() { return system_reason(errno); }

// ".pagerprog-<process>-<count>": the process, to know a dead save's
// leftovers; the count, for saves running side by side in one process.
std::string temporary_name(const std::string& folder) {
    static std::atomic<unsigned> count{0};
    return folder + "/" + kTemporaryMark + std::to_string(process_number()) + "-" +
           std::to_string(count.fetch_add(1, std::memory_order_relaxed));
}

// The process number in a temporary's name; 0 when the name is none.
int saving_process(std::string_view name) {
    if (!name.starts_with(kTemporaryMark)) return 0;
    name.remove_prefix(std::string_view(kTemporaryMark).size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return 0;
    int pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    return error == std::errc() && end == name.data() + dash ? pid : 0;
}

// Temporary files left in the folder by saves that were killed half way.
void remove_stale_temporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const int pid = saving_process(entry->d_name);
        if (pid > 0 && pid != process_number() && !system_calls().process_alive(pid))
            system_calls().unlink((folder + "/" + entry->d_name).c_str());
    }
    ::closedir(dir);
}

// The rename is only on the disk once the folder is; a file system that
// cannot sync a folder (EINVAL) keeps it there by its own means.
std::optional<std::string> sync_folder(const std::string& folder) {
    const Descriptor dir(system_calls().open(folder.c_str(), kOpenRead | kOpenFolder, 0));
    if (!dir.valid()) return reason_now();
    if (system_calls().fsync(dir.get()) != 0 && errno != EINVAL) return reason_now();
    return std::nullopt;
}

bool folder_refuses_new_files(int error) { return error == EACCES || error == EPERM; }

SaveResult outcome(std::optional<std::string> why) { return why ? failed(std::move(*why)) : SaveResult{true, {}}; }

std::optional<std::string> refusal_of_place(const WritePlace& place) {
    if (!place.error.empty()) return place.error;
    if (place.existing && !S_ISREG(place.existing->mode))
        return not_regular_text(place.existing->mode, "it is never replaced");
    // A file its owner made read-only is kept, though the folder would let
    // a rename replace it.
    if (place.existing && system_calls().may_write(place.path.c_str()) != 0)
        return errno == EACCES ? "is read-only: it is not replaced" : reason_now();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReplacedFile::open(const WritePlace& place) {
    if (auto why = refusal_of_place(place)) return why;
    place_ = place;
    const std::string folder = folder_of(place.path);
    remove_stale_temporaries(folder);
    temporary_ = temporary_name(folder);
    file_ = Descriptor(system_calls().open(temporary_.c_str(),
                                           kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0666));
    if (!file_.valid()) {
        const int why = errno;
        temporary_.clear();
        if (place.existing && folder_refuses_new_files(why)) return open_in_place();
        return system_reason(why);
    }
    guard_.emplace(temporary_);
    return keep_owner_and_mode();
}

// The owner first: changing it takes away set-user and set-group bits,
// which the mode then puts back.
std::optional<std::string> ReplacedFile::keep_owner_and_mode() {
    if (!place_.existing) return std::nullopt;
    FileStatus made;
    if (system_calls().fstat(file_.get(), &made) != 0) return reason_now();
    const FileStatus& old = *place_.existing;
    if ((made.owner != old.owner || made.group != old.group) &&
        system_calls().fchown(file_.get(), old.owner, old.group) != 0)
        return "its owner cannot be kept: " + reason_now();
    if (system_calls().fchmod(file_.get(), old.mode & 07777) != 0)
        return "its permissions cannot be kept: " + reason_now();
    return std::nullopt;
}

std::optional<std::string> ReplacedFile::open_in_place() {
    file_ = Descriptor(system_calls().open(place_.path.c_str(), kOpenWrite | kOpenNoFollow | kOpenNoWait, 0));
    if (!file_.valid()) return reason_now();
    FileStatus facts;
    if (system_calls().fstat(file_.get(), &facts) != 0 || !S_ISREG(facts.mode) ||
        facts.inode != place_.existing->inode || facts.device != place_.existing->device)
        return "changed while it was being saved";
    return std::nullopt;
}

std::optional<std::string> ReplacedFile::write(std::span<const std::uint8_t> bytes) {
    if (auto why = write_all(file_.get(), bytes)) return why;
    written_ += static_cast<std::int64_t>(bytes.size());
    return std::nullopt;
}

std::optional<std::string> ReplacedFile::sync_and_close() {
    // A longer file written in place keeps no tail of its old contents.
    if (temporary_.empty() && system_calls().ftruncate(file_.get(), written_) != 0) return reason_now();
    if (system_calls().fsync(file_.get()) != 0) return reason_now();
    if (system_calls().close(file_.release()) != 0) return reason_now();
    return std::nullopt;
}

std::optional<std::string> ReplacedFile::put_in_place(int (*rename)(const char*, const char*)) {
    if (auto why = sync_and_close()) return why;
    if (temporary_.empty()) return std::nullopt;
    if (rename(temporary_.c_str(), place_.path.c_str()) != 0) return reason_now();
    temporary_.clear();
    guard_.reset();
    return sync_folder(folder_of(place_.path));
}

std::optional<std::string> ReplacedFile::commit() { return put_in_place(system_calls().rename); }

std::optional<std::string> ReplacedFile::commit_as_new() { return put_in_place(system_calls().rename_no_replace); }

void ReplacedFile::abandon() {
    file_.reset();
    if (!temporary_.empty()) system_calls().unlink(std::exchange(temporary_, {}).c_str());
    guard_.reset();
}

SaveResult save_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    ReplacedFile file;
    if (auto why = file.open(place_to_write(path))) return failed(*why);
    if (auto why = file.write(bytes)) return failed(*why);
    return outcome(file.commit());
}

SaveResult save_new_file(const std::string& path, std::span<const std::uint8_t> bytes, bool* taken) {
    *taken = false;
    const WritePlace place = place_to_write(path);
    if (place.existing || !place.error.empty()) {
        *taken = place.error.empty();
        return failed(place.error.empty() ? system_reason(EEXIST) : place.error);
    }
    ReplacedFile file;
    if (auto why = file.open(place)) return failed(*why);
    if (auto why = file.write(bytes)) return failed(*why);
    const auto why = file.commit_as_new();
    *taken = why && errno == EEXIST;
    return outcome(why);
}

std::optional<std::string> make_folders(const std::string& path) {
    if (path.empty()) return system_reason(ENOENT);
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string step = path.substr(0, end);
        if (system_calls().mkdir(step.c_str(), 0777) != 0 && errno != EEXIST) return reason_now();
        // A folder reached through a link is followed by the rule a file's
        // link is: another user's link in a folder every user may write
        // would send the records (the ledger, the backups) where its maker chose.
        if (const WritePlace place = place_to_write(step); !place.error.empty()) return step + " " + place.error;
        if (end == std::string::npos) break;
    }
    FileStatus facts;
    if (system_calls().stat(path.c_str(), &facts) != 0) return reason_now();
    if (!S_ISDIR(facts.mode)) return system_reason(ENOTDIR);
    return std::nullopt;
}

SaveResult check_can_save(const std::string& path) {
    ReplacedFile file;
    return outcome(file.open(place_to_write(path)));
}

}  // namespace pagerprog
