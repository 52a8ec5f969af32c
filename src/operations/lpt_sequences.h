#pragma once
// Write, read and verify over the parallel port.

#include "link/lpt/lpt_link.h"
#include "operations/sequence_base.h"

namespace pagerprog {

class LptSequences : public SequenceBase {
public:
    LptSequences(LptLink& link, std::int16_t& op_failed, PagerImage& pager_image, ProgressView& progress,
                 MessageSink& messages, EventPump& pump)
        : SequenceBase(op_failed, pager_image, progress, messages, pump), link_(link) {}

    bool board_present() override { return link_.lpt_find_board(); }
    void WriteSeqential() override;
    void ReadSquential() override;
    void verify() override;
    void put_port_at_rest() override { link_.put_port_at_rest(); }

private:
    void show_activity(const char* caption);
    void hide_activity();

    LptLink& link_;
};

}  // namespace pagerprog
