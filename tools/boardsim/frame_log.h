#pragma once
// The board's own account of the pagers it programmed: one line per event,
// appended to a file and handed to the kernel at once, so that a test can
// tell afterwards which capcodes every pager holds, even when the programmer
// or the board itself was killed. It reads the capcodes out of the pager's
// memory by the board's own reading of the capcode fields, sharing nothing
// with the programmer's encodings, so a mistake there cannot hide here.
//
// Lines (the board is named by its port; several boards may share a file,
// each line goes out in one write):
//   BOARD start fault=NAME                 the board was plugged in
//   BOARD attach                           a new pager was attached
//   BOARD attach returned=OTHER pager=N    the pager that was OTHER's Nth (its
//                                          "attach" lines counted from 1, its
//                                          first pager before any) was attached
//                                          again, holding what it held there
//   BOARD write fault=NAME capcodes=C1,C2,C3,C4 enabled=E1E2E3E4 image=HEX
//                                          a write was stored in the pager and
//                                          answered (C decimal, E 1 or 0, HEX
//                                          the 76 bytes the pager now holds)

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagerprog {

class FrameLog {
public:
    // Appends to `path` (made if missing); std::runtime_error if it cannot.
    FrameLog(const std::string& path, std::string board);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    void started(std::string_view fault);
    void attached();
    void attached_again(std::string_view board, int pager);
    void wrote(std::string_view fault, const std::array<std::uint8_t, 76>& pager);

private:
    void append(const std::string& line);

    int fd_;
    std::string board_;
};

// Capcode k (0 to 3) and its enable flag as the pager's memory holds them:
// 23 bits from the three bytes at 0x08 + 4k, the flag the top bit of the first.
struct StoredCapcode {
    std::int32_t value;
    bool enabled;
};
StoredCapcode stored_capcode(const std::array<std::uint8_t, 76>& pager, int k);

}  // namespace pagerprog
