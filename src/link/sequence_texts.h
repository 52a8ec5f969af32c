#pragma once
// Captions and outcome messages shared by the write, read and verify
// sequences of both links.

namespace pagerprog::msg {

inline constexpr const char* kWritingNow = "Writing Now.......";
inline constexpr const char* kReadingNow = "Reading Now.......";
inline constexpr const char* kVerifyingNow = "Verifying Now.....";
inline constexpr const char* kWriteSuccess = "Write Success!";
inline constexpr const char* kReadSuccess = "Read Success!";
inline constexpr const char* kVerifyError = "Verify Error!";

}  // namespace pagerprog::msg
