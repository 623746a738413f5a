#pragma once
// TRegistryWindow: the logic of the order registry window ("Реестр заказов")
// without a window, over the shared table object T_OrderList: registering
// order files, opening the order of a row, deleting and archiving rows with
// their files moved into the recycle or archive folder (never over another
// file), refreshing a row from its file, clearing, finding and the four
// orderings. The table is always returned to its filter, row and control
// state, also when a step fails. kvf registry uses the same operations.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/table.h"
#include "orders/registry_store.h"

namespace kvf {

class TkvfSetup;
struct TkvfConfig;

// The registry row's fields as kvf registry list prints them.
struct TRegistryRow {
  std::string no, customer, object, address, phone, file, note;
  double regDate = 0;
  std::string cost;  // money text "12.5000"
  int currency = 0;
};

class TRegistryWindow {
 public:
  TRegistryWindow(const TkvfConfig& config, TkvfSetup& setup);
  ~TRegistryWindow();  // closes the table it opened

  // Told of every file moved into the recycle or archive folder (kvf names them).
  std::function<void(const std::string& from, const std::string& to)> onMoved;

  TTable& Table() const;
  // The rows read anew (a server's registry through its store), staying on the current row.
  void Reload();
  // Reloads when another program registered, deleted or archived an order
  // since the last look (a notification of the server, a changed SQLite
  // file); cheap enough for every activation and a timer. True when reloaded.
  bool RefreshIfChanged();
  int Count() const;
  std::string CountText() const;  // "Заказов: %d"
  bool HasRows() const { return Count() > 0; }

  // Registers order files (refused ones are reported; a failing append asks
  // whether to go on). The number of rows added.
  int RegisterFiles(const std::vector<std::string>& files);
  // The order file of the current row, expanded; nullopt with the message when it is gone.
  std::optional<std::string> CurrentOrderFile() const;
  // Deletes the rows (bookmarks; empty: the current row) and, when
  // `moveFiles`, moves their files into the recycle folder. `ask`: "Удалить заказ?".
  bool DeleteRows(const std::vector<TBookmark>& rows, bool ask, bool moveFiles);
  // Archives the rows: deleted from the registry, files moved into the archive folder.
  bool ArchiveRows(const std::vector<TBookmark>& rows, bool ask);
  // The current row's "OrderFile" or "Note" (the two the window lets the user
  // edit), written through the registry; false with the message on failure.
  bool SetCurrentField(const std::string& field, const std::string& value);
  // "Обновить данные": the current row from its order file.
  bool RefreshCurrentRow(bool ask);
  // "Очистить реестр": every row removed, no file touched.
  bool Clear(bool ask);
  // Moves to the next row (after the current one, from the top again) whose
  // field (No, Customer or Object) holds the text, ignoring case: "102" finds
  // "З-1024". False when none does. FindNext (F3) repeats the last search.
  bool Find(const std::string& field, const std::string& text);
  bool FindNext() { return Find(findField_, findText_); }
  void Sort(TRegistrySort sort);
  TRegistrySort CurrentSort() const { return sort_; }
  std::vector<TRegistryRow> Rows() const;

  // Moves one file into the folder as "<safe name>[~N].kfo" (the folder made
  // when missing); the new path, or nullopt with the message (never over a file).
  static std::optional<std::string> MoveIntoFolder(const std::string& file, const std::string& folder);

 private:
  bool RemoveRows(const std::vector<TBookmark>& rows, const std::string& folder, bool moveFiles, bool archive);
  // The current row's file is gone from the orders folder and an earlier delete
  // or archive, stopped after the move, left it in the recycle or archive
  // folder: the row is removed with a note. False when that is not the case.
  bool FinishEarlierMove();

  const TkvfConfig& config_;
  TkvfSetup& setup_;
  bool opened_ = false;
  TRegistrySort sort_ = TRegistrySort::No;
  uint64_t generation_ = 0;  // the registry's generation the rows shown belong to
  std::string findField_ = "No", findText_;
};

}  // namespace kvf
