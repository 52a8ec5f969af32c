#pragma once
// Which board link the program speaks. Both links are always compiled; the
// build picks the one the executable runs, and tests pass either kind.

namespace pagerprog {

enum class LinkKind { Usb, Lpt };

#ifdef PAGERPROG_BUILD_LINK_LPT
inline constexpr LinkKind kBuildLinkKind = LinkKind::Lpt;
#else
inline constexpr LinkKind kBuildLinkKind = LinkKind::Usb;
#endif

}  // namespace pagerprog
