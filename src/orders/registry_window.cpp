/*
 * Runs the order registry window's commands over the shared table T_OrderList. Each change goes
 * through CurrentRegistry() inside a Write callback and then calls Reload, which reads the view
 * anew and puts the user back on the same order number. Deleting and archiving first collect order
 * numbers from the bookmarks. Then, one order at a time, they move its file into the recycle or
 * archive folder under a free "<base>[~N].kfo" name before removing its row, so an interrupted run
 * leaves the file findable; MovedEarlier and FinishEarlierMove recognise that state later.
 * generation_ holds the registry generation the view belongs to, and RefreshIfChanged compares
 * against it.
 */
#include "orders/registry_window.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <set>
#include <stdio.h>

#include "catalog/dm.h"
#include "core/configuration.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "engine/order.h"
#include "orders/registry.h"
#include "orders/registry_store.h"

namespace kvf {
namespace fs = std::filesystem;
namespace {

// Highest suffix tried: the names checked are base.kfo, then base~1.kfo through base~10000.kfo,
// 10001 names in all.
constexpr int kMaxCandidates = 10000;

// "A1.KFO370" -> "A1_KFO370": the safe-name characters and the full stop replaced.
std::string MovedBaseName(const std::string& file) {
  // Only the file name is kept; the directory part of the order path is dropped.
  std::string base = fs::path(file).filename().string();
  SafeFileName(base);
  // Dots become underscores so the ".kfo" appended later is the name's only extension.
  for (char& c : base)
    if (c == '.') c = '_';
  return base;
}

// The names in the folder, upper-cased: on the firm's shared folder, seen from
// a Windows machine, names that differ only in case are one name.
std::set<std::string> TakenNames(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  // An error opening or advancing the iterator ends the listing quietly; a missing folder yields
  // an empty set, so every candidate then counts as free.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.insert(AnsiUpperCase(it->path().filename().string()));
  return names;
}

std::string CandidateName(const std::string& base, int n) {
  // n == 0 gives "base.kfo"; n == 3 gives "base~3.kfo".
  return n == 0 ? base + ".kfo" : fmt::format("{}~{}.kfo", base, n);
}

// The first free "<base>[~N].kfo" in the folder, ignoring case; nullopt after ~10000.
std::optional<fs::path> FreeCandidate(const fs::path& folder, const std::string& base) {
  // The folder is listed once per call, so a name taken after the listing is not seen here; the
  // no-replace rename in MoveIntoFolder catches that case.
  const std::set<std::string> taken = TakenNames(folder);
  for (int n = 0; n <= kMaxCandidates; ++n) {
    const std::string name = CandidateName(base, n);
    // Both sides are upper-cased, so an existing "X.KFO" blocks the candidate "x.kfo".
    if (!taken.count(AnsiUpperCase(name))) return folder / name;
  }
  return std::nullopt;
}

// The file an earlier delete or archive moved into the folder before it was
// stopped between the move and the row: the last "<base>[~N].kfo" there.
std::optional<std::string> MovedEarlier(const std::string& file, const std::string& folder) {
  // No folder configured means nothing can have been moved there.
  if (folder.empty()) return std::nullopt;
  const std::string base = MovedBaseName(file);
  const std::set<std::string> taken = TakenNames(folder);
  std::optional<std::string> last;
  // Stops at the first gap: with base.kfo, base~1.kfo and base~3.kfo present, the result is
  // base~1.kfo, because base~2.kfo is missing and ends the walk. This matches the first-free rule
  // FreeCandidate uses when moving.
  for (int n = 0; n <= kMaxCandidates && taken.count(AnsiUpperCase(CandidateName(base, n))); ++n)
    last = ResolvePathCase((fs::path(folder) / CandidateName(base, n)).string());
  return last;
}

// Keeps the table's filter, current row and bound controls for one command.
class TTableState {
 public:
  // A bookmark of -1 marks an empty table with no row to return to; controls stay disabled until
  // the destructor, so walking bookmarks does not repaint bound controls.
  explicit TTableState(TTable& t) : t_(t), bookmark_(t.IsEmpty() ? -1 : t.GetBookmark()) { t_.DisableControls(); }
  ~TTableState() {
    try {
      // An edit or insert left open by the command is cancelled before the old row is sought
      // again.
      if (t_.State() == TDataSetState::Edit || t_.State() == TDataSetState::Insert) t_.Cancel();
      if (bookmark_ >= 0) t_.GotoBookmark(bookmark_);
    } catch (...) {  // the table stays usable
    }
    // Outside the try, so controls are enabled again even when cancelling or returning to the row
    // throws.
    t_.EnableControls();
  }

 private:
  TTable& t_;
  TBookmark bookmark_;
};

}  // namespace

// Loads the view and records its generation; a failing registry is only reported, and the table is
// still opened below.
TRegistryWindow::TRegistryWindow(const TkvfConfig& config, TkvfSetup& setup) : config_(config), setup_(setup) {
  TTable& t = Table();
  try {
    ReloadRegistryView(true);  // a server's rows as they are now (the copy of the start-up when nothing changed)
    generation_ = CurrentRegistry().Generation();
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  // opened_ remembers that this window opened the table, so the destructor closes only a table it
  // opened itself.
  if (!t.Active()) {
    t.Open();
    opened_ = true;
  }
}

TRegistryWindow::~TRegistryWindow() {
  try {
    // Closed only when this window opened it and HasDM() reports the data module as still present.
    if (opened_ && HasDM()) Table().Close();
  } catch (...) {  // a window that closes has nobody left to tell; the table is closed with its database
  }
}

TTable& TRegistryWindow::Table() const { return DM().T_OrderList; }

void TRegistryWindow::Reload() {
  TTable& t = Table();
  // The current order number, or empty when the table is closed or empty; an empty value skips the
  // relocation at the end.
  const std::string current = t.Active() && !t.IsEmpty() ? t.AsString("No") : std::string();
  try {
    // The generation is read before reloading, so a change that lands during the reload makes the
    // next RefreshIfChanged reload again instead of being missed.
    generation_ = CurrentRegistry().Generation();
    ReloadRegistryView(true);
  } catch (const std::exception& e) {  // the rows shown stay as they were
    ShowError(e.what());
  }
  // Refresh runs even after a failed reload, so the controls match whatever rows the table holds.
  t.Refresh();
  // A server's copy read whole has new rows: the user stays on the order he was on.
  if (!current.empty() && !t.IsEmpty() && t.AsString("No") != current) t.Locate({"No"}, {current});
}

bool TRegistryWindow::RefreshIfChanged() {
  TTable& t = Table();
  // Skipped while the table is closed or a row is being edited or inserted, so a reload never
  // interrupts an edit in progress.
  if (!t.Active() || t.State() != TDataSetState::Browse) return false;
  try {
    if (CurrentRegistry().Generation() == generation_) return false;
  } catch (const std::exception&) {  // a registry that cannot be asked now is asked again next time
    return false;
  }
  Reload();
  return true;
}
int TRegistryWindow::Count() const { return Table().RecordCount(); }
std::string TRegistryWindow::CountText() const { return fmt::format("Заказов: {}", Count()); }

// Each file is loaded and must carry an order number. It is then added in one Write that first
// looks the number up, so a duplicate is refused inside the same write. Unreadable files are
// skipped once SayDocumentRead has reported them.
int TRegistryWindow::RegisterFiles(const std::vector<std::string>& files) {
  int added = 0;
  {
    // The wait guard's scope ends before Reload, which runs once for the whole batch.
    TWaitGuard wait;
    for (const std::string& file : files) {
      TkvfOrder order;
      if (!SayDocumentRead(order.LoadFromFile(file, AskToConvert))) continue;
      if (order.FOrderNo.empty()) {
        ShowError("Загружаемый заказ не имеет номера!\r\nДля учета заказа необходимо наличие номера.");
        continue;
      }
      bool exists = false;
      try {
        TRegistryStore& registry = CurrentRegistry();
        registry.Write([&] {
          if (registry.Find(order.FOrderNo)) {
            exists = true;
            return;
          }
          // Put gets an empty key here, where updates elsewhere in this file pass the order
          // number.
          registry.Put({}, RegistryEntryOf(order, RegistryReference(config_.OrdersDir, file)));
        });
      } catch (const std::exception& e) {
        // Abort skips the remaining files; rows already added stay, and Reload still runs.
        if (!AskOkAbort(fmt::format("Ошибка добавления заказа в реестр!\r\n({})\r\n\r\nПродолжать регистрацию?", e.what())))
          break;
        continue;
      }
      if (exists) {
        ShowError(fmt::format("Загружаемый заказ № {} уже существует\r\nв реестре заказов, Вы можете только\r\nобновить данные!",
                              order.FOrderNo));
        continue;
      }
      // Counts only rows actually put, never refused or duplicate files.
      ++added;
    }
  }
  Reload();
  return added;
}

std::optional<std::string> TRegistryWindow::CurrentOrderFile() const {
  TTable& t = Table();
  if (t.IsEmpty()) return std::nullopt;
  // The stored reference is expanded against the orders folder.
  const std::string file = MacroToPath(config_.OrdersDir, t.AsString("OrderFile"));
  std::error_code ec;
  // With the error_code overload, a directory, a missing path or one that cannot be examined all
  // count as not found.
  if (!fs::is_regular_file(file, ec)) {
    ShowError(fmt::format("Невозможно найти файл заказа № {}!\r\nФайл: {}.", t.AsString("No"), file));
    return std::nullopt;
  }
  return file;
}

std::optional<std::string> TRegistryWindow::MoveIntoFolder(const std::string& file, const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    ShowError(fmt::format("Не удается создать папку {}: {}", folder, ec.message()));
    return std::nullopt;
  }
  const std::string base = MovedBaseName(file);
  // Each attempt lists the folder again; three EEXIST failures in a row end in the message below,
  // which reports EEXIST itself.
  for (int attempt = 0; attempt < 3; ++attempt) {  // another program may take a name meanwhile
    const auto candidate = FreeCandidate(folder, base);
    if (!candidate) {
      ShowError(fmt::format("Файл заказа не перенесен: в папке {} заняты имена {}.kfo и {}~1.kfo … {}~{}.kfo!\r\n"
                            "Файл {} и строка реестра сохранены.",
                            folder, base, base, base, kMaxCandidates, file));
      return std::nullopt;
    }
    // Never over another file: the move fails instead when the name was taken meanwhile.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate->c_str(), RENAME_NOREPLACE) == 0)
      return candidate->string();
    // errno is read immediately after the failed call, before anything else can overwrite it.
    if (errno != EEXIST) {
      ShowError(fmt::format("Ошибка {} переноса файла\r\n{}\r\nв {}!", errno, file, candidate->string()));
      return std::nullopt;
    }
  }
  ShowError(fmt::format("Ошибка {} переноса файла\r\n{}\r\nв {}!", EEXIST, file, folder));
  return std::nullopt;
}

// `archive` only chooses the wording of the missing-file warning; `folder` and `moveFiles` decide
// where files go.
bool TRegistryWindow::RemoveRows(const std::vector<TBookmark>& rows, const std::string& folder, bool moveFiles,
                                 bool archive) {
  TTable& t = Table();
  // The numbers first: the rows are then taken one order at a time, the file
  // moved before its row goes, so that a stop in between leaves at most the
  // order in hand half-done and never lost (its file is in the orders folder
  // or in `folder`, and the next delete of the number finishes the job).
  std::vector<std::string> numbers;
  {
    // TTableState brings the user back to his row after the bookmarks are visited.
    TTableState keep(t);
    std::vector<TBookmark> targets = rows;
    // An empty list means the current row only.
    if (targets.empty()) targets.push_back(t.GetBookmark());
    for (TBookmark b : targets)
      if (t.GotoBookmark(b)) numbers.push_back(t.AsString("No"));
  }
  bool ok = true;
  {
    TWaitGuard wait;
    for (const std::string& no : numbers) {
      try {
        TRegistryStore& registry = CurrentRegistry();
        // Each row is looked up again in the store, since another program may have changed it
        // since the numbers were read.
        const auto row = registry.Find(no);
        if (!row) continue;  // another technologist took it meanwhile
        const std::string file = MacroToPath(config_.OrdersDir, row->orderFile);
        std::error_code ec;
        // With moveFiles false or no folder configured, only the row is removed and files stay
        // where they are.
        if (moveFiles && !folder.empty()) {
          if (fs::exists(file, ec)) {
            fs::create_directories(folder, ec);
            // Checked before the move so the message can name the order and its row stays;
            // MoveIntoFolder repeats the search itself.
            if (!FreeCandidate(folder, MovedBaseName(file))) {
              ShowError(fmt::format("В папке {} нет свободного имени для файла {}!\r\nЗаказ № {} остается в реестре.",
                                    folder, file, row->no));
              ok = false;
              continue;
            }
            const auto moved = MoveIntoFolder(file, folder);
            if (!moved) {  // reported; the row stays with its file
              ok = false;
              continue;
            }
            // The hook runs after the move and before the row goes, so it always sees a file that
            // really moved.
            if (onMoved) onMoved(file, *moved);
          } else if (const auto earlier = MovedEarlier(file, folder)) {
            ShowInfo(fmt::format("Файл заказа № {} уже перенесен:\r\n{}", row->no, *earlier));
          } else {
            // Only a warning: execution falls through and the row is removed even though no file
            // was found.
            ShowWarning(std::string(archive ? "Заказ не был помещен в архив," : "Заказ не был помещен в мусорку,") +
                        "\r\nт.к. не найден соответствующий ему файл:\r\n" + file + ".");
          }
        }
        // Reached after a successful move, after the two notices above, and whenever files are not
        // moved.
        registry.Write([&] { registry.Remove(row->no); });
      } catch (const std::exception& e) {
        ShowError(fmt::format("Ошибка удаления из реестра!\r\n({})", e.what()));
        ok = false;
        // A store error stops the loop; later numbers keep both their rows and their files.
        break;
      }
    }
  }
  Reload();
  return ok;
}

bool TRegistryWindow::DeleteRows(const std::vector<TBookmark>& rows, bool ask, bool moveFiles) {
  if (Table().IsEmpty() || (ask && !AskConfirm("Удалить заказ?"))) return false;
  // moveFiles is passed through, unlike ArchiveRows, which always moves files.
  return RemoveRows(rows, config_.RecycledDir, moveFiles, false);
}

bool TRegistryWindow::ArchiveRows(const std::vector<TBookmark>& rows, bool ask) {
  if (Table().IsEmpty() || (ask && !AskConfirm("Поместить заказ в архив и удалить его из реестра?"))) return false;
  return RemoveRows(rows, config_.ArchiveDir, true, true);
}

bool TRegistryWindow::FinishEarlierMove() {
  TTable& t = Table();
  const std::string no = t.AsString("No");
  const std::string file = MacroToPath(config_.OrdersDir, t.AsString("OrderFile"));
  std::error_code ec;
  // Nothing to finish when the row has no number or its file is still in the orders folder.
  if (no.empty() || fs::exists(file, ec)) return false;
  // The recycle folder is checked before the archive folder; the first one holding a moved copy
  // wins.
  for (const std::string& folder : {config_.RecycledDir, config_.ArchiveDir}) {
    const auto earlier = MovedEarlier(file, folder);
    if (!earlier) continue;
    try {
      TRegistryStore& registry = CurrentRegistry();
      registry.Write([&] { registry.Remove(no); });
    } catch (const std::exception& e) {
      ShowError(fmt::format("Ошибка удаления из реестра!\r\n({})", e.what()));
      // True even on failure: the caller treats the row as handled and does not go on to read a
      // file that is not there.
      return true;
    }
    ShowInfo(fmt::format("Файл заказа № {} уже перенесен:\r\n{}\r\nЗаказ удален из реестра.", no, *earlier));
    Reload();
    return true;
  }
  return false;
}

bool TRegistryWindow::SetCurrentField(const std::string& field, const std::string& value) {
  TTable& t = Table();
  // An empty table or an unchanged value counts as success, with no write.
  if (t.IsEmpty() || t.AsString(field) == value) return true;
  const std::string no = t.AsString("No");
  try {
    TRegistryStore& registry = CurrentRegistry();
    registry.Write([&] {
      auto row = registry.Find(no);
      // Throwing inside Write ends the write, and the catch below reports it.
      if (!row) throw EKvfError(fmt::format("заказа № {} больше нет в реестре", no));
      // Note is written through SetNote; OrderFile rewrites the whole row through Put; any other
      // field is refused.
      if (field == "Note") {
        registry.SetNote(no, value);
      } else if (field == "OrderFile") {
        row->orderFile = value;
        registry.Put(no, *row);
      } else {
        throw EKvfError(fmt::format("поле {} в окне реестра не меняется", field));
      }
    });
  } catch (const std::exception& e) {
    ShowError(fmt::format("Ошибка записи в реестр!\r\n({})", e.what()));
    // Reloads on failure too, so the table shows the stored value again instead of the rejected
    // edit.
    Reload();
    return false;
  }
  Reload();
  return true;
}

bool TRegistryWindow::RefreshCurrentRow(bool ask) {
  TTable& t = Table();
  if (t.IsEmpty() || (ask && !AskConfirm("Обновить данные по заказу?"))) return false;
  // An interrupted delete or archive is completed first, instead of reporting a missing file.
  if (FinishEarlierMove()) return true;
  const auto file = CurrentOrderFile();
  if (!file) return false;
  TkvfOrder order;
  TDocumentRead read;
  {
    TWaitGuard wait;
    read = order.LoadFromFile(*file, AskToConvert);
  }
  if (!SayDocumentRead(read)) return false;
  // The file's number must match the row's; a file renumbered since registration cannot update
  // this row.
  if (order.FOrderNo != t.AsString("No")) {
    ShowError("Изменился номер заказ, обновить данные невозможно!\r\nПеререгистрируйте заказ.");
    return false;
  }
  try {
    TRegistryStore& registry = CurrentRegistry();
    const std::string no = t.AsString("No");
    registry.Write([&] {
      const auto row = registry.Find(no);
      if (!row) throw EKvfError(fmt::format("заказа № {} больше нет в реестре", no));
      // The row keeps its stored orderFile reference, not the expanded path the file was read
      // from.
      registry.Put(no, RegistryEntryOf(order, row->orderFile));
    });
    Reload();
    return true;
  } catch (const std::exception& e) {
    ShowError(fmt::format("Ошибка обновления заказа в реестр!\r\n({})", e.what()));
    return false;
  }
}

bool TRegistryWindow::Clear(bool ask) {
  TTable& t = Table();
  if (t.IsEmpty() || (ask && !AskConfirm("Очистить реестр заказов не удаляя файлов заказов?"))) return false;
  try {
    TWaitGuard wait;
    TRegistryStore& registry = CurrentRegistry();
    registry.Write([&] { registry.Clear(); });
    Reload();
    return true;
  } catch (const std::exception& e) {
    ShowErrorFor("Ошибка очистки реестра", e.what());
    return false;
  }
}

bool TRegistryWindow::Find(const std::string& field, const std::string& text) {
  // The field name is matched ignoring case; any value other than Customer or Object searches No.
  const std::string f = SameTextI(field, "Customer") ? "Customer" : SameTextI(field, "Object") ? "Object" : "No";
  // Saved before the checks below, so FindNext repeats even a search that found nothing.
  findField_ = f;
  findText_ = text;
  // Matching is a substring test on upper-cased text, with the search text trimmed.
  const std::string wanted = AnsiUpperCase(Trim(text));
  TTable& t = Table();
  const int n = t.ViewCount();
  if (wanted.empty() || n == 0) return false;
  const int current = t.RecNo();
  for (int step = 1; step <= n; ++step) {
    // Wraps around and starts after the current row. With 5 rows and current 3, the order is 4, 0,
    // 1, 2 and finally 3 itself; with no current row (negative), the search starts at 0.
    const int row = ((current < 0 ? -1 : current) + step) % n;
    if (AnsiUpperCase(ValueAsString(t.ValueAt(row, f))).find(wanted) != std::string::npos)
      return t.GotoBookmark(t.BookmarkAt(row));
  }
  return false;
}

void TRegistryWindow::Sort(TRegistrySort sort) {
  // Indexed by the TRegistrySort value, so the enum's values must stay in this order and within
  // these four; the empty name selects the table's primary order.
  static const char* const indexes[] = {"", "Date", "CustName", "ObjName"};
  Table().SetIndexName(indexes[static_cast<int>(sort)]);
  sort_ = sort;
}

// Reads the view in its current order and filter; file is the expanded path and cost the money
// text.
std::vector<TRegistryRow> TRegistryWindow::Rows() const {
  TTable& t = Table();
  std::vector<TRegistryRow> rows;
  const int n = t.ViewCount();
  for (int i = 0; i < n; ++i) {
    TRegistryRow r;
    r.no = ValueAsString(t.ValueAt(i, "No"));
    r.regDate = ValueAsFloat(t.ValueAt(i, "RegDate"));
    r.customer = ValueAsString(t.ValueAt(i, "Customer"));
    r.object = ValueAsString(t.ValueAt(i, "Object"));
    r.address = ValueAsString(t.ValueAt(i, "Address"));
    r.phone = ValueAsString(t.ValueAt(i, "Phone"));
    r.cost = ValueAsMoney(t.ValueAt(i, "Cost")).ToString();
    r.currency = static_cast<int>(ValueAsInteger(t.ValueAt(i, "Currency")));
    r.file = MacroToPath(config_.OrdersDir, ValueAsString(t.ValueAt(i, "OrderFile")));
    r.note = ValueAsString(t.ValueAt(i, "Note"));
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace kvf
