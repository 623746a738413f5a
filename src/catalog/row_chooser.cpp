/*
 * Picks one row among alternatives: a key remembered by the innermost live TAlternativeMemory
 * wins, else the installed chooser is asked, else the opening row is taken. The key of the row
 * taken is then stored in that memory. Memories form a stack through previous_, so they must die
 * in reverse order of creation.
 */
#include "catalog/row_chooser.h"

namespace kvf {
namespace {
TRowChooser* g_chooser = nullptr;
TAlternativeMemory* g_memory = nullptr;
}  // namespace

void SetRowChooser(TRowChooser* chooser) { g_chooser = chooser; }

TAlternativeMemory::TAlternativeMemory() : previous_(g_memory) { g_memory = this; }
TAlternativeMemory::~TAlternativeMemory() { g_memory = previous_; }

int ChooseRow(const TRowChoice& choice) {
  const int n = static_cast<int>(choice.rows.size());
  if (n == 0) return -1;
  const auto keyOf = [&choice](int i) {
    const auto& row = choice.rows[static_cast<size_t>(i)];
    return row.empty() ? std::string() : row.front();
  };
  // A remembered key counts only if some offered row has the same first text; otherwise the user
  // is asked again.
  if (g_memory && !choice.memoryKey.empty()) {
    if (const auto it = g_memory->taken.find(choice.memoryKey); it != g_memory->taken.end())
      for (int i = 0; i < n; ++i)
        if (keyOf(i) == it->second) return i;
  }
  // An out-of-range current falls back to row 0, e.g. current 5 with 3 rows gives 0; an answer
  // outside 0..n-1 also leaves this value.
  int taken = choice.current >= 0 && choice.current < n ? choice.current : 0;
  if (g_chooser) {
    const int answer = g_chooser->Choose(choice);
    if (answer >= 0 && answer < n) taken = answer;
  }
  if (g_memory && !choice.memoryKey.empty()) g_memory->taken[choice.memoryKey] = keyOf(taken);
  return taken;
}

}  // namespace kvf
