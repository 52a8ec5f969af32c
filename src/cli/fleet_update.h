#pragma once
// `update`: a fleet re-programmed from a template, each pager keeping what
// makes it its own. Each attached pager is read, the template written into
// it with its kept fields, and the pager held in the ledger on the
// template's channel in place of the ledger's earlier entries of it. A kept
// capcode another pager holds on the new channel refuses that pager before
// its write.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/series_ledger.h"
#include "frequency/synth_settings.h"
#include "image/field_map.h"
#include "image/pager_image.h"

namespace pagerprog::cli {

class FleetUpdate {
public:
    // `template_synth`: the window's synthesizer settings with the template
    // open. Nothing (and `status` set, why said) when the ledger cannot be had.
    static std::unique_ptr<FleetUpdate> open(const std::string& records, const std::string& table_file,
                                             const std::string& series, const PagerImage& template_image,
                                             const SynthSettings& template_synth,
                                             std::vector<const FieldSpec*> kept, Console& console,
                                             ExitStatus& status);

    // What the pager read as `pager` is to hold: the template with the
    // pager's kept fields.
    PagerImage image_for(const PagerImage& pager) const;
    // Reserves `updated`, to be written into the pager read as `pager` (on
    // the channel `pager_synth` gives it) at `port`; nothing (why said, after
    // the port with `naming_board`) when the ledger refuses it.
    std::optional<CapcodeDeal> reserve(const PagerImage& pager, const SynthSettings& pager_synth,
                                       const PagerImage& updated, const std::string& port, Console& console,
                                       bool naming_board = false);
    std::optional<std::string> settle(const CapcodeDeal& deal, bool passed) { return ledger_->settle(deal, passed); }

private:
    FleetUpdate(std::unique_ptr<SingleWriteLedger> ledger, PagerImage template_image, SynthSettings template_synth,
                std::vector<const FieldSpec*> kept)
        : ledger_(std::move(ledger)),
          template_(template_image),
          template_synth_(template_synth),
          kept_(std::move(kept)) {}

    std::unique_ptr<SingleWriteLedger> ledger_;
    PagerImage template_;
    SynthSettings template_synth_;
    std::vector<const FieldSpec*> kept_;
};

}  // namespace pagerprog::cli
