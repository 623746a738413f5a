/*
 * Records each change of an order as an undo closure on undo_, together with what that closure
 * needs: a backup stream, a position kept alive in kept_, or the list's previous pointer order.
 * Steps find positions by pointer through PlaceOf, not by index, so they still work after later
 * steps moved things. A step does nothing for a position no longer in the list. Undo runs the
 * steps last first.
 */
#include "orders/order_edit.h"

#include <algorithm>
#include <exception>
#include <string>
#include <unordered_map>

#include "core/error.h"
#include "core/spec_stream.h"

namespace kvf {

int TOrderEdit::PlaceOf(const TkvfConstruction* position) const {
  const TPositions& list = Positions();
  const auto it = std::find_if(list.begin(), list.end(), [position](const auto& p) { return p.get() == position; });
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TkvfConstruction& TOrderEdit::Modify(int index) {
  TkvfConstruction* p = Positions().at(static_cast<size_t>(index)).get();
  // Only the first Modify of a position records a backup, tracked in modified_; later calls change
  // it in place with no new step. Taking the step back erases the position from modified_, so it
  // can be recorded again.
  if (modified_.insert(p).second) {
    auto record = std::make_shared<TSpecStream>();
    p->SaveBackup(*record);
    keptBytes_ += record->Size();
    undo_.push_back([this, p, record] {
      modified_.erase(p);
      if (PlaceOf(p) >= 0) p->RestoreBackup(*record);
      return -1;
    });
  }
  return *p;
}

void TOrderEdit::SetIncluded(int index, bool included) {
  TkvfConstruction* p = Positions().at(static_cast<size_t>(index)).get();
  const bool before = p->FIncluded;
  p->FIncluded = included;
  // Every call records the value it replaced. Two calls are taken back in reverse order and end at
  // the original value.
  undo_.push_back([this, p, before] {
    if (PlaceOf(p) >= 0) p->FIncluded = before;
    return -1;
  });
}

void TOrderEdit::Insert(int index, std::unique_ptr<TkvfConstruction> position) {
  TkvfConstruction* p = position.get();
  TPositions& list = Positions();
  // The index is clamped: -3 inserts at the front, and a value past the end appends. The step
  // erases by pointer, which frees the position.
  list.insert(list.begin() + std::clamp(index, 0, static_cast<int>(list.size())), std::move(position));
  undo_.push_back([this, p] {
    if (const int at = PlaceOf(p); at >= 0) Positions().erase(Positions().begin() + at);
    return -1;
  });
}

void TOrderEdit::Remove(int index) {
  TPositions& list = Positions();
  TkvfConstruction* p = list.at(static_cast<size_t>(index)).get();
  // The removed position moves into kept_, so its pointer stays valid for the step. The step
  // reinserts it at its old index, or at the end if the list is now shorter, and reports that
  // place.
  kept_.push_back(std::move(list[static_cast<size_t>(index)]));
  list.erase(list.begin() + index);
  undo_.push_back([this, p, index] {
    const auto it = std::find_if(kept_.begin(), kept_.end(), [p](const auto& k) { return k.get() == p; });
    if (it == kept_.end()) return -1;
    TPositions& now = Positions();
    const int at = std::min(index, static_cast<int>(now.size()));
    now.insert(now.begin() + at, std::move(*it));
    kept_.erase(it);
    return at;
  });
}

void TOrderEdit::Replace(int index, std::unique_ptr<TkvfConstruction> position) {
  TPositions& list = Positions();
  TkvfConstruction* before = list.at(static_cast<size_t>(index)).get();
  TkvfConstruction* after = position.get();
  // The replaced position stays alive in kept_. The step puts it back wherever the replacement
  // stands now and gives -1, since no place was added.
  kept_.push_back(std::move(list[static_cast<size_t>(index)]));
  list[static_cast<size_t>(index)] = std::move(position);
  undo_.push_back([this, before, after] {
    const auto it = std::find_if(kept_.begin(), kept_.end(), [before](const auto& k) { return k.get() == before; });
    const int at = PlaceOf(after);
    if (it == kept_.end() || at < 0) return -1;
    Positions()[static_cast<size_t>(at)] = std::move(*it);  // the replacement is freed
    kept_.erase(it);
    return -1;
  });
}

void TOrderEdit::Reorder(const std::function<void(TPositions&)>& reorder) {
  std::vector<const TkvfConstruction*> before;
  // Only pointers are recorded. The step stable-sorts the list back by each pointer's recorded
  // place.
  for (const auto& p : Positions()) before.push_back(p.get());
  reorder(Positions());
  undo_.push_back([this, before] {
    std::unordered_map<const TkvfConstruction*, size_t> place;
    for (size_t i = 0; i < before.size(); ++i) place.emplace(before[i], i);
    // positions the list did not hold before (none, unless changed elsewhere) go last, in their order
    std::stable_sort(Positions().begin(), Positions().end(), [&](const auto& a, const auto& b) {
      const auto pa = place.find(a.get()), pb = place.find(b.get());
      return (pa == place.end() ? before.size() : pa->second) < (pb == place.end() ? before.size() : pb->second);
    });
    return -1;
  });
}

TkvfOrder& TOrderEdit::Head() {
  if (!headKept_) {
    headKept_ = true;
    // The order's head is copied once. The step assigns back only the TkvfOrderHead part, leaving
    // Positions alone.
    auto head = std::make_shared<TkvfOrderHead>(*order_);
    undo_.push_back([this, head] {
      headKept_ = false;
      static_cast<TkvfOrderHead&>(*order_) = *head;
      return -1;
    });
  }
  return *order_;
}

void TOrderEdit::TakeBackLast() {
  if (undo_.empty()) return;
  // The step is popped before it runs, so a step that throws is already gone when the exception
  // propagates.
  TUndoStep step = std::move(undo_.back());
  undo_.pop_back();
  step();
}

int TOrderEdit::Undo() {
  int first = -1;
  std::exception_ptr failure;
  while (!undo_.empty()) {
    try {
      const int at = undo_.back()();
      // The smallest place wins: steps giving 5 and then 2 give 2.
      if (at >= 0) first = first < 0 ? at : std::min(first, at);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    // Popped even when the step threw, so the loop always ends.
    undo_.pop_back();
  }
  // Positions still in kept_ after every step ran are freed here.
  kept_.clear();
  if (failure) std::rethrow_exception(failure);
  return first;
}

}  // namespace kvf
