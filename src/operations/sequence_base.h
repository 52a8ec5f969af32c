#pragma once
// What the sequences of both links hold: the program-wide outcome flag, the
// working image they write and compare, the programming window's bar and
// caption, the message sink, the event pump, and the image a read brought.

#include "operations/programming_flow.h"

namespace pagerprog {

class SequenceBase : public BoardLinkSequences {
public:
    std::int16_t op_failed() const override { return op_failed_; }
    const PagerImage& read_image() const override { return read_image_; }

protected:
    SequenceBase(std::int16_t& op_failed, PagerImage& pager_image, ProgressView& progress, MessageSink& messages,
                 EventPump& pump)
        : op_failed_(op_failed), pager_image_(pager_image), progress_(progress), messages_(messages), pump_(pump) {}

    std::int16_t& op_failed_;
    PagerImage& pager_image_;
    ProgressView& progress_;
    MessageSink& messages_;
    EventPump& pump_;
    PagerImage read_image_;
};

}  // namespace pagerprog
