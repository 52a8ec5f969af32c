#include "link/usb/port_trouble.h"

namespace pagerprog {

// Windows refuses a port only while another program has it open.
OpenFailure refused_device(const std::string&) { return {OpenFailure::Cause::Busy, {}}; }

}  // namespace pagerprog
