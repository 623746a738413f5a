#pragma once
// The right mouse button on a window's list: the window's own commands (its
// menu actions, found by object name) in a popup, enabled as in its menus.
#include <functional>
#include <vector>

class QAbstractScrollArea;
class QAction;
class QKeySequence;
class QMenu;
class QWidget;

namespace kvf {

// On a right click in `view`, `beforeShow` runs (it updates the actions'
// enabled states), then the actions of `owner` named in `names` pop up in
// this order; "" is a separator, a name with no action is left out.
void InstallContextMenu(QAbstractScrollArea* view, QWidget* owner, std::vector<const char*> names,
                        std::function<void()> beforeShow = {});

// A window's menu command: named (for the context menu and tests), with a
// shortcut that works anywhere inside `owner`, calling `slot`.
QAction* AddMenuAction(QWidget* owner, QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                       std::function<void()> slot);

}  // namespace kvf
