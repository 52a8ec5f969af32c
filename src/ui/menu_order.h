#pragma once
// The order of the main window's menus: the program's own ones first, the
// window's own additions after them, and Help always last, so that a
// technician who knows the usual menus finds them where they were.

class QMenu;
class QMenuBar;

namespace pagerprog {

// Puts `menu` into the bar at its place in that order, whichever of the
// others are already there. The menu is known by its object name.
void insert_in_menu_order(QMenuBar* bar, QMenu* menu);

}  // namespace pagerprog
