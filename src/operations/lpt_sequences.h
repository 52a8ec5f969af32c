#pragma once
// Write, read and verify over the parallel port.

#include "link/lpt/lpt_link.h"
#include "operations/programming_flow.h"

namespace pagerprog {

class LptSequences : public BoardLinkSequences {
public:
    LptSequences(LptLink& link, std::int16_t& op_failed, PagerImage& pager_image, ProgressView& progress,
                 MessageSink& messages, EventPump& pump)
        : link_(link), op_failed_(op_failed), pager_image_(pager_image), progress_(progress),
          messages_(messages), pump_(pump) {}

    bool board_present() override { return link_.lpt_find_board(); }
    void WriteSeqential() override;
    void ReadSquential() override;
    void verify() override;
    std::int16_t op_failed() const override { return op_failed_; }
    const PagerImage& read_image() const override { return read_image_; }
    void put_port_at_rest() override { link_.put_port_at_rest(); }

private:
    void show_activity(const char* caption);
    void hide_activity();

    LptLink& link_;
    std::int16_t& op_failed_;
    PagerImage& pager_image_;
    ProgressView& progress_;
    MessageSink& messages_;
    EventPump& pump_;
    PagerImage read_image_;
};

}  // namespace pagerprog
