#pragma once
// The labels and the hand-over sheet of a series shown in the print
// preview, whose Print button goes on to the printer dialog: the same pages
// `pagerprog-cli labels` and `handover` make, drawn on the printer.

#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"
#include "link/host.h"

class QWidget;

namespace pagerprog {

// The labels of the passed pagers among `pagers`, on sheets of the default
// kind; nothing shown but a message (`what` names the pagers in it) when
// there is no passed pager or the labels do not fit.
void preview_labels(const std::vector<Dealing>& pagers, const std::string& what, MessageSink& messages,
                    QWidget* parent);

// The hand-over sheet of `series` from its dealings; a message instead when
// the series has no passed pager.
void preview_handover(const std::string& series, const std::vector<Dealing>& dealings, MessageSink& messages,
                      QWidget* parent);

// The texts of the windows that print them.
inline constexpr const char* kPrintLabels = "Print Labels\u2026";
inline constexpr const char* kHandOverSheet = "Hand-Over Sheet\u2026";

}  // namespace pagerprog
