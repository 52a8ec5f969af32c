#include "link/lpt/ppdev_port.h"
#include "link/lpt/system_io_port.h"

namespace pagerprog {

std::unique_ptr<IoPort> make_system_io_port(MessageSink& messages) { return std::make_unique<PpdevPort>(messages); }

}  // namespace pagerprog
