#include "cli/fleet_update.h"

#include "image/kept_fields.h"
#include "ledger/pager_channel.h"

namespace pagerprog::cli {

std::unique_ptr<FleetUpdate> FleetUpdate::open(const std::string& records, const std::string& table_file,
                                               const std::string& series, const PagerImage& template_image,
                                               const SynthSettings& template_synth,
                                               std::vector<const FieldSpec*> kept, Console& console,
                                               ExitStatus& status) {
    Dealing pager = single_write_pager(table_file, template_image, template_synth, {});
    pager.series = series;
    pager.kind = DealingKind::Update;
    std::unique_ptr<SingleWriteLedger> ledger = SingleWriteLedger::open(records, pager, false, console, status);
    if (!ledger) return nullptr;
    return std::unique_ptr<FleetUpdate>(new FleetUpdate(std::move(ledger), template_image, template_synth, std::move(kept)));
}

PagerImage FleetUpdate::image_for(const PagerImage& pager) const { return updated_image(template_, pager, kept_); }

std::optional<CapcodeDeal> FleetUpdate::reserve(const PagerImage& pager, const SynthSettings& pager_synth,
                                                const PagerImage& updated, const std::string& port,
                                                Console& console, bool naming_board) {
    Dealing dealing;
    try {
        dealing = updated_pager(ledger_->ledger(), ledger_->pager().table_file, updated, template_synth_, pager,
                                channel_of(pager, pager_synth), port);
    } catch (const LedgerError& error) {
        tell_refusal(console, error.what(), naming_board ? port : "");
        return std::nullopt;
    }
    dealing.series = ledger_->pager().series;
    return ledger_->reserve(dealing, console, naming_board);
}

}  // namespace pagerprog::cli
