#include "link/usb/port_trouble.h"

namespace pagerprog {

std::string port_trouble_text(const PortTrouble& trouble) {
    switch (trouble.failure.cause) {
        case OpenFailure::Cause::PermissionDenied:
            if (trouble.failure.group.empty())
                return trouble.port + ": permission denied";
            return trouble.port + ": permission denied: add your user to the " + trouble.failure.group + " group";
        case OpenFailure::Cause::Busy:
            return trouble.port + ": busy: another program is using it";
        case OpenFailure::Cause::NoSuchDevice:
            return trouble.port + ": no such device";
        case OpenFailure::Cause::Unknown:
            break;
    }
    return {};
}

}  // namespace pagerprog
