#pragma once
// The parallel port of the system the program runs on: the kernel's ppdev
// driver on Linux, the InpOut port driver on Windows.

#include "link/host.h"
#include "link/lpt/io_port.h"

#include <memory>

namespace pagerprog {

std::unique_ptr<IoPort> make_system_io_port(MessageSink& messages);

}  // namespace pagerprog
