#pragma once
// Replacing a file so that a failure never leaves a torn file and never
// replaces what is not a file:
// - a regular file (or a new one) is written whole to a temporary file beside
//   it, pushed to the disk, and then replaces it in one rename; the folder is
//   pushed to the disk too, so the rename survives a power cut. The new file
//   keeps the old one's owner and permissions, or the save fails;
// - only a writable file in a folder that may not be written (so nothing new
//   can be made beside it) is written in place; any other failure to make the
//   temporary file is the save's failure;
// - a FIFO, a device, a socket or a directory at the path is refused, and so
//   is a file that may not be written (read-only);
// - symbolic links are saved through, except those files/write_place.h
//   refuses.
// The temporary file's name is short (".pagerprog-" and the saving process's
// number and a count), so that a file whose name is as long as the system
// allows can still be saved; a save removes such files left by processes
// that no longer run (a save killed half way).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "files/descriptor.h"
#include "files/removed_on_signal.h"
#include "files/write_place.h"

namespace pagerprog {

struct SaveResult {
    bool ok = false;
    std::string error;  // why not, in the system's words
};

SaveResult save_file(const std::string& path, std::span<const std::uint8_t> bytes);

// Saves a file that must be new (a backup): written whole beside it as any
// save, then put in place only if the name is still free, so two programs
// choosing the same name never replace each other's file. `taken` tells
// that the name was taken.
SaveResult save_new_file(const std::string& path, std::span<const std::uint8_t> bytes, bool* taken);

// Makes the folder and those above it that are missing, with the
// permissions the umask allows; the system's reason when one cannot be made.
std::optional<std::string> make_folders(const std::string& path);

// Whether save_file would be able to write at `path`, found out by opening
// what it would open, without changing any file.
SaveResult check_can_save(const std::string& path);

inline constexpr const char* kTemporaryMark = ".pagerprog-";

// A file written a piece at a time that replaces the one at its path only
// when committed; abandoned (the old file untouched) when it is not.
class ReplacedFile {
public:
    ReplacedFile() = default;
    ~ReplacedFile() { abandon(); }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // `place` must be a regular file or none (files/write_place.h); the reason
    // when nothing can be written there.
    std::optional<std::string> open(const WritePlace& place);
    std::optional<std::string> write(std::span<const std::uint8_t> bytes);
    std::optional<std::string> commit();
    // Puts the file in place only where nothing is yet: EEXIST otherwise.
    std::optional<std::string> commit_as_new();
    void abandon();

private:
    std::optional<std::string> open_in_place();
    std::optional<std::string> keep_owner_and_mode();
    std::optional<std::string> sync_and_close();
    std::optional<std::string> put_in_place(int (*rename)(const char*, const char*));

    WritePlace place_;
    Descriptor file_;
    std::string temporary_;  // empty when writing in place
    std::int64_t written_ = 0;
    std::optional<RemovedOnSignal> guard_;
};

}  // namespace pagerprog
