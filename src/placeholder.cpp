// Keeps every library non-empty while a folder is still being filled.
namespace pagerprog { [[maybe_unused]] static int library_anchor = 0; }
