#include "operations/lpt_sequences.h"

#include "link/sequence_texts.h"

namespace pagerprog {

namespace {
constexpr int kFirst = 0;
constexpr int kLast = kImageSize - 1;
}  // namespace

void LptSequences::show_activity(const char* caption) {
    progress_.set_bar_visible(true);
    progress_.set_caption(caption);
    pump_.process_events();
}

void LptSequences::hide_activity() {
    progress_.set_bar_visible(false);
    progress_.set_caption("");
}

void LptSequences::WriteSeqential() {
    if (!board_present()) {
        op_failed_ = -1;
        return;
    }
    show_activity(msg::kWritingNow);
    op_failed_ = 0;
    link_.write_pager(pager_image_, kFirst, kLast);
    if (op_failed_ == 0) verify();
    if (op_failed_ == 0) messages_.message(msg::kWriteSuccess, MessageSink::Icon::Information);
    hide_activity();
}

void LptSequences::ReadSquential() {
    show_activity(msg::kReadingNow);
    op_failed_ = 0;
    link_.read_pager(kFirst, kLast);
    if (op_failed_ == 0) link_.success_signal();
    if (op_failed_ == 0) {
        read_image_ = link_.read_image_bytes();
        messages_.message(msg::kReadSuccess, MessageSink::Icon::Information);
    }
    hide_activity();
}

void LptSequences::verify() {
    progress_.set_caption(msg::kVerifyingNow);
    pump_.process_events();
    progress_.set_bar_visible(true);
    op_failed_ = 0;
    link_.read_pager(kFirst, kLast);
    if (op_failed_ == -1) {
        hide_activity();
        return;
    }
    read_image_ = link_.read_image_bytes();
    if (read_image_ != pager_image_) {
        link_.reset_signal();
        messages_.message(msg::kVerifyError, MessageSink::Icon::Warning);
        op_failed_ = -1;
        return;
    }
    link_.success_signal();
}

}  // namespace pagerprog
