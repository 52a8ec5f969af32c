#include "ui/programming_window.h"

namespace pagerprog {

Form2& ProgrammingWindow::form2() {
    if (!form2_) {
        form2_ = std::make_unique<Form2>(parent_);
        form2_->set_flow(flow_);
    }
    return *form2_;
}

void ProgrammingWindow::set_flow(ProgrammingFlow* flow) {
    flow_ = flow;
    if (form2_) form2_->set_flow(flow);
}

std::optional<std::string> ProgrammingWindow::scanned_serial() const {
    if (!form2_) return std::nullopt;
    return form2_->scanned_serial();
}

}  // namespace pagerprog
