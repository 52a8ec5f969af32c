#include "records/qt_records.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "frequency/band_recognition.h"
#include "files/safe_save.h"
#include "records/log_file.h"
#include "records/records_location.h"
#include "files/qt_native_file_name.h"
#include "tables/table_file.h"

namespace pagerprog {

QString records_setting(const QString& option) {
    if (!option.isEmpty()) return option;
    // The variable's bytes are a folder name as an argument's are: taken as
    // bytes, so a name that is not UTF-8 opens the folder --records opens.
    const QByteArray bytes = qgetenv(kRecordsEnvironment);
    return text_of_native_name(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString records_folder(const QString& option) {
    // A database URL holds the capcode ledger only: the log and the backups
    // stay in the folder the program uses without one.
    if (const QString setting = records_setting(option); !setting.isEmpty() && !is_database_url(setting.toStdString()))
        return setting;
    // Both programs keep one set of records: the application data folder is
    // the one of "pagerprog", whichever of them asks.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/pagerprog");
}

std::string records_failure_text(const std::string& why) {
    return "Records are not being kept (production log, backups): " + why;
}

Records::Records(QString folder, std::function<void(const std::string&)> tell)
    : folder_(std::move(folder)), tell_(std::move(tell)) {}

QString Records::log_path() const { return QDir(folder_).filePath(QString::fromUtf8(kLogFileName)); }

bool Records::ready(const QString& folder) {
    // The system's reason (Permission denied, Read-only file system, No
    // space left on device) is what the technician needs to mend it.
    const auto why = make_folders(native_name_of_text(folder));
    if (!why) return true;
    fail(native_name_of_text(folder) + ": the folder cannot be created: " + *why);
    return false;
}

void Records::fail(const std::string& why) {
    if (told_) return;
    told_ = true;
    if (tell_) tell_(records_failure_text(why));
}

void Records::log(const LogRecord& record) {
    if (!ready(folder_)) return;
    const AppendResult appended = append_log_record(native_name_of_text(log_path()), record);
    if (!appended.ok) fail(appended.error);
}

QString Records::backups_folder() const { return QDir(folder_).filePath(QString::fromUtf8(kBackupsFolderName)); }

std::optional<std::string> Records::back_up(const PagerImage& image, const SynthSettings& window) {
    const QString folder = backups_folder();
    if (!ready(folder)) return std::nullopt;
    // YYYYMMDD-HHMMSS-<capcode1>.tbl; a second backup within the same second
    // gets a number behind.
    const QString stem = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
                         QString::fromStdString(capcode_text(image, 0));
    const BandRecognition band = recognise_band(image, window.band, window.pll_mutl);
    // Another program backing up in the same second takes a name first; the
    // next number is tried then, never its file replaced.
    for (int n = 1;; ++n) {
        const QString name = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".tbl");
        const QString path = QDir(folder).filePath(name);
        bool taken = false;
        const SaveResult saved = save_new_file(native_name_of_text(path), table_file_bytes(image, band.band, band.pll_mutl), &taken);
        if (saved.ok) return name.toStdString();
        if (!taken) {
            fail(native_name_of_text(path) + ": " + saved.error);
            return std::nullopt;
        }
    }
}

LogReading Records::read_log() const { return read_log_file(native_name_of_text(log_path())); }

LogReading Records::read_log_tail(std::size_t count) const {
    return pagerprog::read_log_tail(native_name_of_text(log_path()), count);
}

}  // namespace pagerprog
