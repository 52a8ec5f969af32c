#pragma once
// Write, read and verify over the USB link.

#include "link/usb/usb_link.h"
#include "operations/sequence_base.h"

namespace pagerprog {

class UsbSequences : public SequenceBase {
public:
    UsbSequences(UsbLink& link, std::int16_t& op_failed, PagerImage& pager_image, ProgressView& progress,
                 MessageSink& messages, EventPump& pump)
        : SequenceBase(op_failed, pager_image, progress, messages, pump), link_(link) {}

    bool board_present() override { return link_.usb_find_board(); }
    void WriteSeqential() override;
    void ReadSquential() override;
    void verify() override;

private:
    bool read_whole_image() { return link_.usb_read_range(0, kImageSize - 1, kChunk, progress_); }

    static constexpr int kChunk = 128;
    UsbLink& link_;
};

}  // namespace pagerprog
