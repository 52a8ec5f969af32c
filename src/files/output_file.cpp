/*
 * open picks one of three ways to write and keeps it in way_: a stream (the standard output or a
 * FIFO), a regular file written in place, or a file built through ReplacedFile and put in place at
 * the end. Calls go open, then write any number of times, then finish, and write and finish follow
 * the way open chose.
 */
#include "files/output_file.h"

#include "files/file_modes.h"

#include <cerrno>

#include "files/file_identity.h"
#include "files/descriptor.h"
#include "files/file_kind.h"
#include "files/regular_file.h"

namespace pagerprog {

namespace {

constexpr int kStandardOutput = 1;

std::string reason_now() { return system_reason(errno); }

// The head is read only for an existing regular file when there is a content check and no --force.
// A head that cannot be read refuses the output with its reason, and an empty file passes.
std::optional<std::string> refusal_of_contents(const WritePlace& place, const OutputRules& rules) {
    if (rules.force || !place.existing || !S_ISREG(place.existing->mode) || !rules.holds_ours) return std::nullopt;
    const FileHead head = read_file_head(place.path, rules.head_size);
    if (!head.ok) return head.error;
    if (head.bytes.empty() || rules.holds_ours(head.bytes)) return std::nullopt;
    return "holds something other than " + rules.what_it_holds + ": it is not replaced (--force replaces it)";
}

}  // namespace

std::optional<std::string> OutputFile::open(const std::string& path, const OutputRules& rules) {
    if (rules.streams && path == "-") {
        way_ = Way::Stream;
        stream_fd_ = kStandardOutput;
        return std::nullopt;
    }
    const WritePlace place = place_to_write(path);
    if (!place.error.empty()) return place.error;
    // A FIFO when streams are not allowed falls through to the next check and is refused as not
    // regular.
    if (place.existing && S_ISFIFO(place.existing->mode) && rules.streams) return open_stream(place);
    if (place.existing && !S_ISREG(place.existing->mode))
        return not_regular_text(place.existing->mode, "it is never replaced");
    if (auto why = refusal_of_contents(place, rules)) return why;
    if (rules.as_it_goes) return open_in_place(place);
    way_ = Way::Replaced;
    return replaced_.open(place);
}

// A FIFO is opened as it is: the open waits (asleep) for a reader, as a
// shell's redirection would.
std::optional<std::string> OutputFile::open_stream(const WritePlace& place) {
    own_ = Descriptor(system_calls().open(place.path.c_str(), kOpenWrite | kOpenNoFollow, 0));
    if (!own_.valid()) return reason_now();
    FileStatus facts;
    if (system_calls().fstat(own_.get(), &facts) != 0) return reason_now();
    // O_NOFOLLOW refuses a link at the last name, and this check refuses anything else put in the
    // FIFO's place between the look and the open.
    if (!S_ISFIFO(facts.mode)) return "changed while it was being opened";
    way_ = Way::Stream;
    stream_fd_ = own_.get();
    return std::nullopt;
}

// Made anew, or emptied once its descriptor shows it is the regular file
// looked at; a link put there meanwhile is refused, not followed.
std::optional<std::string> OutputFile::open_in_place(const WritePlace& place) {
    // With no file seen, create-exclusive makes the open fail if a file has appeared since; with a
    // file seen, nothing is created.
    const unsigned make = place.existing ? 0u : kOpenCreate | kOpenExclusive;
    // No-wait keeps the open from blocking if a FIFO was put in the file's place; the umask cuts
    // the 0666 mode.
    own_ = Descriptor(system_calls().open(place.path.c_str(), kOpenWrite | kOpenNoFollow | kOpenNoWait | make, 0666));
    if (!own_.valid()) return reason_now();
    FileStatus facts;
    if (system_calls().fstat(own_.get(), &facts) != 0) return reason_now();
    if (!S_ISREG(facts.mode) || (place.existing && !same_identity(facts, *place.existing)))
        return "changed while it was being opened";
    // The file is emptied only after the identity check, and blocking is restored first so that
    // later writes wait rather than fail.
    if (system_calls().wait_blocking(own_.get()) != 0 || system_calls().ftruncate(own_.get(), 0) != 0)
        return reason_now();
    way_ = Way::InPlace;
    stream_fd_ = own_.get();
    return std::nullopt;
}

std::optional<std::string> OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (way_ == Way::Replaced) return replaced_.write(bytes);
    return write_all(stream_fd_, bytes);
}

std::optional<std::string> OutputFile::finish() {
    switch (way_) {
        case Way::Replaced: return replaced_.commit();
        case Way::InPlace:
            if (system_calls().fsync(own_.get()) != 0) return reason_now();
            // release hands the number to close so that own_ does not close it a second time, and
            // close's own error is returned.
            if (system_calls().close(own_.release()) != 0) return reason_now();
            return std::nullopt;
        case Way::Stream: break;
    }
    // A pipe or terminal cannot be synced; all there is to do is close it.
    if (own_.valid() && system_calls().close(own_.release()) != 0) return reason_now();
    return std::nullopt;
}

}  // namespace pagerprog
