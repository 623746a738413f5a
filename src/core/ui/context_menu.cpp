/*
 * Builds a window's popup of commands from the named actions it already has. AddMenuAction creates
 * each action in a menu, gives it an object name and parents it to the owner. InstallContextMenu
 * then looks those same actions up by name each time the popup opens, so the popup and the menu
 * share one QAction per command, with its enabled state and shortcut.
 */
#include "core/ui/context_menu.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QMenu>

namespace kvf {

void InstallContextMenu(QAbstractScrollArea* view, QWidget* owner, std::vector<const char*> names,
                        std::function<void()> beforeShow) {
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, owner,
                   [view, owner, names = std::move(names), beforeShow = std::move(beforeShow)](const QPoint& at) {
                     if (beforeShow) beforeShow();
                     QMenu menu(owner);
                     menu.setObjectName("ContextMenu");
                     // A "" entry only marks that a separator is wanted. It is added just before
                     // the next action found, so leading, repeated and trailing separators never
                     // appear.
                     bool pendingSeparator = false;
                     for (const char* name : names) {
                       if (!*name) {
                         pendingSeparator = !menu.isEmpty();
                         continue;
                       }
                       QAction* a = owner->findChild<QAction*>(QLatin1String(name));
                       if (!a) continue;
                       if (pendingSeparator) menu.addSeparator();
                       pendingSeparator = false;
                       menu.addAction(a);
                     }
                     // A menu with nothing in it is not shown. The request position is in viewport
                     // coordinates, so it is mapped from the viewport to the screen.
                     if (!menu.isEmpty()) menu.exec(view->viewport()->mapToGlobal(at));
                   });
}

QAction* AddMenuAction(QWidget* owner, QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                       std::function<void()> slot) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  a->setObjectName(name);
  // Reparenting puts the action under the owner, where findChild looks for it, and ties its
  // lifetime to the owner rather than to the menu.
  a->setParent(owner);
  if (!key.isEmpty()) {
    a->setShortcut(key);
    // The shortcut fires only while the focus is inside the owner. Adding the action to the owner
    // lets the shortcut work while the menu is closed.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(a);
  }
  QObject::connect(a, &QAction::triggered, owner, std::move(slot));
  return a;
}

}  // namespace kvf
