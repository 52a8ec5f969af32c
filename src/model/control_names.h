#pragma once
// Names of the window's control arrays, as the window writes them: "txtAddr(0)".

#include <string>
#include <string_view>

namespace pagerprog {

inline std::string indexed(std::string_view array, int index) {
    return std::string(array) + "(" + std::to_string(index) + ")";
}

}  // namespace pagerprog
