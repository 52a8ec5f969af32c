#pragma once
// Write, read and verify over the USB link.

#include "link/usb/usb_link.h"
#include "operations/programming_flow.h"

namespace pagerprog {

class UsbSequences : public BoardLinkSequences {
public:
    UsbSequences(UsbLink& link, std::int16_t& op_failed, PagerImage& pager_image, ProgressView& progress,
                 MessageSink& messages, EventPump& pump)
        : link_(link), op_failed_(op_failed), pager_image_(pager_image), progress_(progress),
          messages_(messages), pump_(pump) {}

    bool board_present() override { return link_.usb_find_board(); }
    void WriteSeqential() override;
    void ReadSquential() override;
    void verify() override;
    std::int16_t op_failed() const override { return op_failed_; }
    const PagerImage& read_image() const override { return read_image_; }

private:
    bool read_whole_image() { return link_.usb_read_range(0, kImageSize - 1, kChunk, progress_); }

    static constexpr int kChunk = 128;
    UsbLink& link_;
    std::int16_t& op_failed_;
    PagerImage& pager_image_;
    ProgressView& progress_;
    MessageSink& messages_;
    EventPump& pump_;
    PagerImage read_image_;
};

}  // namespace pagerprog
