#include "boards/lpt_board.h"

#include <stdexcept>

#include "link/lpt/lpt_link.h"
#include "operations/lpt_sequences.h"
#include "records/log_record.h"

namespace pagerprog {

namespace {

class LptBoard final : public Board {
public:
    LptBoard(std::unique_ptr<BoardParts> parts, const BoardViews& views)
        : parts_(std::move(parts)),
          link_(parts_->io_port(), parts_->counter(), parts_->clock(), parts_->pump(), views.messages, views.progress,
                op_failed_),
          sequences_(link_, op_failed_, views.working_image, views.progress, views.messages, parts_->pump()) {
        link_.set_trace(parts_->trace());
    }

    BoardLinkSequences& sequences() override { return sequences_; }
    std::string port() const override { return parallel_port_name(link_.lpt_base()); }

    void calibrate_delay() override { link_.caltime(); }
    bool find() override { return link_.lpt_find_board(); }
    bool find_at_start() override {
        calibrate_delay();
        return find();
    }
    // Only a search tells which address the board sits on; no gang of
    // parallel-port boards is ever made (board_kinds.h, `gang_refusal`).
    void found_at(const std::string&) override {
        throw std::logic_error("a parallel-port board is known only by its search");
    }

    // The parallel port has no presence monitor, and no port it could not open.
    void monitor_tick() override {}
    std::string port_trouble() const override { return {}; }

private:
    std::unique_ptr<BoardParts> parts_;
    std::int16_t op_failed_ = 0;
    LptLink link_;
    LptSequences sequences_;
};

}  // namespace

std::unique_ptr<Board> make_lpt_board(std::unique_ptr<BoardParts> parts, const BoardViews& views) {
    return std::make_unique<LptBoard>(std::move(parts), views);
}

}  // namespace pagerprog
