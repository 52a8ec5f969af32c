#pragma once
// The technician's records: the per-user records folder and what goes into
// it. Keeping records never stops a pager operation: when the folder cannot
// be made or written, the operation goes on and the user is told once why
// no records are being kept.

#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "records/log_reader.h"
#include "records/log_record.h"
#include "records/records_location.h"

namespace pagerprog {

// The environment variable that moves the records folder, for shared
// benches and tests; the `--records DIR` option overrides it in turn.
inline constexpr const char* kRecordsEnvironment = "PAGERPROG_RECORDS";
inline constexpr const char* kBackupsFolderName = "backups";

// `option` is the `--records` value (empty when not given); without it the
// environment variable, without that the application data folder of the
// program "pagerprog" (on Linux ~/.local/share/pagerprog), the same for the
// window and the command line.
// A `postgresql://` URL (as option or in the environment) moves the capcode
// ledger to that database; the folder is then the one without either.
QString records_folder(const QString& option = {});
// The --records value in force: the option, else the environment's; empty
// for neither.
QString records_setting(const QString& option = {});

class Records {
public:
    // `tell` shows the user why records are not being kept; it is called once
    // at most in the life of this object.
    Records(QString folder, std::function<void(const std::string&)> tell);

    const QString& folder() const { return folder_; }
    QString log_path() const;

    // Creates the folder if need be; false (and the user told) when it cannot be had.
    bool make_folder() { return ready(folder_); }

    // Appends one line to the log.
    void log(const LogRecord& record);
    // Keeps the pager's 76 bytes, as they are, as a table file in the backups
    // folder (band and multiplier as the window recognises them after a
    // read); returns its name, or nothing when it could not be saved.
    std::optional<std::string> back_up(const PagerImage& image, const SynthSettings& window);
    QString backups_folder() const;
    LogReading read_log() const;
    // Its last `count` records, read from the log's end.
    LogReading read_log_tail(std::size_t count) const;

private:
    // Creates the folder when first needed; false (and the user told) when it
    // cannot be had.
    bool ready(const QString& folder);
    void fail(const std::string& why);

    QString folder_;
    std::function<void(const std::string&)> tell_;
    bool told_ = false;
};

// What the user is told, once, when records cannot be kept.
std::string records_failure_text(const std::string& why);

}  // namespace pagerprog
