#include "link/lpt/system_io_port.h"
#include "link/lpt/win32_inpout_port.h"

namespace pagerprog {

std::unique_ptr<IoPort> make_system_io_port(MessageSink& messages) { return std::make_unique<InpOutPort>(messages); }

}  // namespace pagerprog
