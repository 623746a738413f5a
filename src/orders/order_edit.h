#pragma once
// One change of an order, step by step, with what each step needs to be taken
// back: a position's record before it changed (its backup), the positions
// taken out or replaced (kept alive), the list's order, the order's own
// members. The order window makes every change through one, so that any
// change can be undone, one that fails half-way is taken back whole, and
// whether the order differs from its file follows from which changes stand.
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/order.h"

namespace kvf {

class TOrderEdit {
 public:
  explicit TOrderEdit(TkvfOrder& order) : order_(&order) {}
  TOrderEdit(const TOrderEdit&) = delete;  // its steps know where it stands
  TOrderEdit& operator=(const TOrderEdit&) = delete;

  // The position to change in place; its record is kept the first time.
  TkvfConstruction& Modify(int index);
  void SetIncluded(int index, bool included);
  void Insert(int index, std::unique_ptr<TkvfConstruction> position);
  void Remove(int index);
  void Replace(int index, std::unique_ptr<TkvfConstruction> position);
  // `reorder(positions)` may change the positions' order, nothing else.
  void Reorder(const std::function<void(std::vector<std::unique_ptr<TkvfConstruction>>&)>& reorder);
  // The order's own members to change; kept the first time.
  TkvfOrder& Head();

  bool Empty() const { return undo_.empty(); }
  // The bytes of the position records it keeps.
  size_t KeptBytes() const { return keptBytes_; }
  // Takes back the last step alone (a step that failed on its position).
  void TakeBackLast();
  // Takes back every step, the last first. Gives the smallest place a
  // removed position went back to (-1 when none did). A step that cannot be
  // taken back does not stop the others; the first such error is raised at
  // the end.
  int Undo();

 private:
  using TPositions = std::vector<std::unique_ptr<TkvfConstruction>>;
  // A step taken back: returns the place of a position it put back, or -1.
  using TUndoStep = std::function<int()>;
  // The place of a position in the order now, -1 when it is not there.
  int PlaceOf(const TkvfConstruction* position) const;
  TPositions& Positions() const { return order_->Positions; }

  TkvfOrder* order_;
  std::vector<TUndoStep> undo_;
  std::vector<std::unique_ptr<TkvfConstruction>> kept_;  // taken out or replaced
  std::unordered_set<const TkvfConstruction*> modified_;
  bool headKept_ = false;
  size_t keptBytes_ = 0;
};

}  // namespace kvf
