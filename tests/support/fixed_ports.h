#pragma once
// A serial port list that always names the same ports, whether they exist
// or not.

#include <string>
#include <utility>
#include <vector>

#include "link/usb/serial_port.h"

namespace pagerprog::test {

class FixedPorts final : public SerialPortList {
public:
    explicit FixedPorts(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> port_names() override { return names_; }

private:
    std::vector<std::string> names_;
};

}  // namespace pagerprog::test
