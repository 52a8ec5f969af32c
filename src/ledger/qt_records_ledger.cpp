/*
 * Opens the ledger the records option names, making the records folder first unless the option's
 * setting is a database URL; folder-creation failures become a LedgerError naming the folder.
 */
#include "ledger/qt_records_ledger.h"

#include "files/qt_native_file_name.h"
#include "files/safe_save.h"
#include "ledger/ledger_store.h"
#include "records/qt_records.h"
#include "records/records_location.h"

namespace pagerprog {

std::unique_ptr<CapcodeLedger> open_records_ledger(const QString& records_option, const LedgerOpening& opening) {
    const std::string folder = native_name_of_text(records_folder(records_option));
    // An empty setting counts as no URL, so the folder is still made.
    const std::string setting = native_name_of_text(records_setting(records_option));
    // The ledger's file lives in the records folder, made if need be.
    if (setting.empty() || !is_database_url(setting))
        if (const auto why = make_folders(folder)) throw LedgerError(folder + ": the folder cannot be created: " + *why);
    return open_ledger(setting, folder, opening);
}

}  // namespace pagerprog
