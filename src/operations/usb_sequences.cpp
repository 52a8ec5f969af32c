#include "operations/usb_sequences.h"

#include "link/sequence_texts.h"

namespace pagerprog {

void UsbSequences::WriteSeqential() {
    const bool ok = link_.usb_write_range(pager_image_, 0, kImageSize - 1, kChunk, progress_);
    op_failed_ = ok ? 0 : -1;
    if (ok) verify();
    if (op_failed_ == 0) messages_.message(msg::kWriteSuccess, MessageSink::Icon::Information);
}

void UsbSequences::ReadSquential() {
    progress_.set_bar_visible(true);
    progress_.set_caption(msg::kReadingNow);
    pump_.process_events();
    op_failed_ = 0;
    if (!read_whole_image()) {
        op_failed_ = -1;
        return;
    }
    messages_.message(msg::kReadSuccess, MessageSink::Icon::Information);
    read_image_ = link_.read_image_bytes();
    progress_.set_bar_visible(false);
    progress_.set_caption("");
}

void UsbSequences::verify() {
    progress_.set_bar_visible(true);
    progress_.set_bar_value(0);
    progress_.set_bar_color(kRgbPurple);
    progress_.set_caption(msg::kVerifyingNow);
    pump_.process_events();
    if (!read_whole_image()) {
        op_failed_ = -1;
        return;
    }
    read_image_ = link_.read_image_bytes();
    if (read_image_ != pager_image_) {
        messages_.message(msg::kVerifyError, MessageSink::Icon::Warning);
        op_failed_ = -1;
    }
}

}  // namespace pagerprog
