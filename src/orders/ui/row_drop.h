#pragma once
// Rows of a document window's list are reordered by dragging one onto
// another: the drop is taken over (Qt itself moves nothing) and reported as
// the row it came from and the row it landed on.
#include <QDropEvent>
#include <QTreeWidget>
#include <optional>
#include <utility>

namespace kvf {

// For a drop on `list`'s viewport: the rows (from, to), both -1 when either end
// is not a row. Any other event: nothing, and the event is left alone.
inline std::optional<std::pair<int, int>> TakeRowDrop(QTreeWidget* list, QObject* watched, QEvent* event) {
  if (watched != list->viewport() || event->type() != QEvent::Drop) return std::nullopt;
  auto* drop = static_cast<QDropEvent*>(event);
  const int from = list->indexOfTopLevelItem(list->currentItem());
  const int to = list->indexOfTopLevelItem(list->itemAt(drop->position().toPoint()));
  drop->setDropAction(Qt::IgnoreAction);
  drop->accept();
  if (from < 0 || to < 0) return std::pair<int, int>{-1, -1};
  return std::pair<int, int>{from, to};
}

}  // namespace kvf
