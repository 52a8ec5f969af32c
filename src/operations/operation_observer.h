#pragma once
// Who keeps records of the programming operations hears of each one that
// reaches the board: when it starts and when it has ended, after it was
// reported as always. A refused command never reaches the board and is not
// heard of.

#include "operations/programming_flow.h"

namespace pagerprog {

class OperationObserver {
public:
    virtual ~OperationObserver() = default;
    // Asked before a pager of a series is written: false keeps the board
    // untouched (the observer has said why), for a capcode that may not be dealt.
    virtual bool series_pager_may_start() { return true; }
    // Asked before a pager is written on its own, no capcode rising: false
    // keeps the board untouched (the observer has said why).
    virtual bool single_pager_may_start() { return true; }
    virtual void operation_starting(PendingOp op) = 0;
    // `in_series`: a pager written with rising capcodes, heard of before the
    // capcodes rise.
    virtual void operation_ended(PendingOp op, bool in_series) = 0;
};

}  // namespace pagerprog
