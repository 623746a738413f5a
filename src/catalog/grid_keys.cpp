/*
 * Maps a key pressed in a data grid, with its modifiers, to an action on the table. Ctrl+Insert
 * copies the current field and Shift+Insert pastes into the editor or the field. Insert appends a
 * row, Ctrl+Delete deletes the current or the marked rows, and Ctrl+C/V/B call handlers supplied
 * by the caller. A true result means the key was handled; false leaves it to the grid.
 */
#include "catalog/grid_keys.h"

#include <fmt/format.h>

#include "storage/table.h"
#include "core/prompts.h"

namespace kvf {
namespace {

// A lookup column stands for its key field.
std::string StoredField(const TTable& table, const std::string& field) {
  // A lookup column is copied from and pasted into its key field rather than its shown text.
  if (const TLookupDef* lookup = table.Def().FindLookup(field)) return lookup->keyField;
  return field;
}

void DeleteRows(TTable& table, TGridHost& grid) {
  if (table.IsEmpty()) return;
  const std::vector<int> marked = grid.MarkedRows();
  // With no rows marked, only the current row is deleted.
  if (marked.empty()) {
    if (grid.AsksBeforeDelete() && !AskConfirm("Удалить запись?", false)) return;
    table.Delete();
    return;
  }
  if (grid.AsksBeforeDelete() && !AskConfirm(fmt::format("Удалить {} записей?", marked.size()), false)) return;
  std::vector<TBookmark> rows;  // positions move while rows go
  // Grid positions become bookmarks before anything is deleted, since each delete shifts the rows
  // after it; a negative bookmark, or one no longer found, is skipped.
  for (int pos : marked) rows.push_back(table.BookmarkAt(pos));
  table.DisableControls();
  try {
    for (TBookmark row : rows)
      if (row >= 0 && table.GotoBookmark(row)) table.Delete();
  } catch (...) {
    table.EnableControls();
    throw;
  }
  table.EnableControls();
  // Marks are cleared only after every delete succeeded; on failure they stay.
  grid.ClearMarks();
}

}  // namespace

bool GridKeyAction(TTable& table, TGridHost& grid, TGridKey key, TGridKeyState state,
                   const TGridKeyHandlers& handlers) {
  const bool editable = table.Editable();
  switch (key) {
    case TGridKey::Insert:
      if (state.ctrl && !state.editing) {
        grid.SetClipboardText(table.AsString(StoredField(table, grid.CurrentField())));
        return true;
      }
      if (state.shift) {
        if (state.editing) {
          grid.PasteIntoEditor(grid.ClipboardText());
          return true;
        }
        // Pasting into a field of a read-only table is declined, so the grid handles the key
        // itself.
        if (!editable) return false;
        table.Edit();
        table.SetValue(StoredField(table, grid.CurrentField()), grid.ClipboardText());
        return true;
      }
      if (!state.ctrl && !state.editing && editable) {
        table.Append();
        return true;
      }
      return false;
    case TGridKey::Delete:
      // Ctrl+Delete needs an editable table; a plain Delete is left to the grid.
      if (!state.ctrl || !editable) return false;
      DeleteRows(table, grid);
      return true;
    case TGridKey::C:
      if (!state.ctrl || !handlers.onCtrlC) return false;
      handlers.onCtrlC();
      return true;
    case TGridKey::V:
      if (!state.ctrl || !editable || !handlers.onCtrlV) return false;
      handlers.onCtrlV();
      return true;
    case TGridKey::B:
      if (!state.ctrl || !editable || !handlers.onCtrlB) return false;
      handlers.onCtrlB();
      return true;
    case TGridKey::Other: return false;
  }
  return false;
}

}  // namespace kvf
