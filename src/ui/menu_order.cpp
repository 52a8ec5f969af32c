#include "ui/menu_order.h"

#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <array>
#include <iterator>

namespace pagerprog {

namespace {

constexpr std::array<const char*, 5> kMenuOrder = {"mnuFile", "mnuPager", "mnuRecords", "mnuTest", "mnuHelp"};

// Ranks leave a gap between neighbours: a menu not in the list goes into the
// gap before Help, with the other additions.
std::ptrdiff_t rank_of(const QMenu* menu) {
    const auto found = std::find_if(kMenuOrder.begin(), kMenuOrder.end(),
                                    [menu](const char* name) { return menu->objectName() == QLatin1String(name); });
    const auto last = std::ptrdiff_t(kMenuOrder.size()) - 1;
    return found == kMenuOrder.end() ? 2 * last - 1 : 2 * std::distance(kMenuOrder.begin(), found);
}

}  // namespace

void insert_in_menu_order(QMenuBar* bar, QMenu* menu) {
    const std::ptrdiff_t rank = rank_of(menu);
    for (QAction* action : bar->actions()) {
        if (action->menu() && rank_of(action->menu()) > rank) {
            bar->insertMenu(action, menu);
            return;
        }
    }
    bar->addMenu(menu);
}

}  // namespace pagerprog
