#pragma once
// What the labels of a batch cost: `pagerprog-cli labels` making the PDF of
// a thousand passed pagers from a real ledger, as a process of its own.

namespace pagerprog::bench {

// One figure: the seconds and the peak resident memory of the run.
void print_labels_figure();

}  // namespace pagerprog::bench
