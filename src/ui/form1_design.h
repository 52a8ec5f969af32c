#pragma once
// The main window as drawn at its design size: every widget's container,
// place and size in twips, font, caption and tool tip. The window builds its
// widgets from this table and scales them from it on every resize.
//
// Captions left empty here are those of the field map: a control's own
// caption, or for a label the caption of the control it names (`buddy`).

#include <cmath>
#include <span>
#include <string_view>

namespace pagerprog {

constexpr int kTwipsPerPixel = 15;  // 1440 twips per inch at 96 pixels per inch

inline int twips_to_pixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

// The client area (below the menu bar) at design size.
constexpr int kDesignClientWidth = 9390;
constexpr int kDesignClientHeight = 6510;

enum class WidgetKind {
    Background,  // picTabBack: tiled texture, takes the focus that ends an entry
    Page,        // picSet1, picSet2
    Strip,       // picPLL, picChannel
    Frame,
    Label,
    CheckBox,
    List,
    TextBox,
    TabLabel,    // the selected tab
    TabButton,   // the other tab
    ModeButton,
    StatusLine,
};

enum class Face { Plain, ArialBold, CourierBold };

struct WidgetDesign {
    std::string_view name;
    WidgetKind kind;
    std::string_view parent;  // empty: the client area
    int left, top, width, height;  // twips, inside the parent
    Face face;
    double points;
    std::string_view caption;
    std::string_view buddy;
    std::string_view tooltip;
};

// In creation order: containers before their contents, and of two widgets in
// the same place the one created later lies on top.
std::span<const WidgetDesign> form1_design();

}  // namespace pagerprog
