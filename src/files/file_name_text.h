#pragma once
// A file name's bytes as text and back without losing a byte. POSIX names
// are bytes, not UTF-8: a name holding 0xFF decoded as UTF-8 becomes U+FFFD,
// and the program would read or write another file than the one named. Each
// byte that is no part of valid UTF-8 is kept as the lone surrogate
// U+DC80..U+DCFF (the escape Python calls "surrogateescape"), which valid
// UTF-8 can never yield, so the bytes come back exactly.

#include <string>
#include <string_view>

namespace pagerprog {

// The name's text: valid UTF-8 decoded, every other byte escaped.
std::u16string text_of_name_bytes(std::string_view bytes);

// The bytes `text_of_name_bytes` was given; text that never came from bytes
// is written as UTF-8 (a lone surrogate of no escaped byte as U+FFFD).
std::string name_bytes_of_text(std::u16string_view text);

}  // namespace pagerprog
