/*
 * Wraps one TkvfOrderSelection in the state of an editor window: file name, whether the selection
 * is new or saved, the current row, the last saved selection number, and whether registry rows are
 * still to be added. Any edit goes through Changed(), which clears saved_. OpenSelection and
 * SaveSelection set saved_ again, and CanClose reads it. Dialogs, the save-name choice and
 * deferred messages go through the TSelectionWindowHost. Saving takes a file lock and may rename
 * the file to follow a changed selection number.
 */
#include "orders/selection_window.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fmt/format.h>

#include "catalog/lookups.h"
#include "core/configuration.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "engine/order.h"
#include "orders/registry.h"

namespace kvf {
namespace fs = std::filesystem;

TSelectionWindow::TSelectionWindow(TSelectionWindowHost& host, const TkvfConfig& config, TkvfSetup& setup)
    : host_(host), config_(config), setup_(setup), selection_(std::make_unique<TkvfOrderSelection>()) {
  // The new selection takes the current currency and tax rate from the settings. The price group
  // starts at 0 and the date is today. The rates come from LoadCurrencyRates.
  selection_->FCurrencyID = setup.CurCurrency;
  selection_->FNDSTax = setup.NDSTax;
  selection_->FPriceGroupNo = 0;
  selection_->FSelDate = Today();
  LoadCurrencyRates(selection_->FCurrencyRates);
  // Later refreshes and material walks ask before converting an older order file and report each
  // read, just as opening a file does.
  selection_->OrderReading = {AskToConvert, SayDocumentRead};
}

// An index outside 0..Count()-1 clears the selection to -1 instead of keeping a stale row.
void TSelectionWindow::Select(int index) { selIndex_ = index >= 0 && index < selection_->Count() ? index : -1; }

std::string TSelectionWindow::ProposedFileName() const {
  std::string name = selection_->FSelectionNo;
  SafeFileName(name);
  return name;
}

void TSelectionWindow::Activate() {
  int decimals = 2;
  try {
    // The catalog can throw for an unknown currency. Decimals then stay at 2, and a negative count
    // from the catalog is raised to 0.
    decimals = GetCurrencyDecimals(selection_->FCurrencyID);
  } catch (const std::exception&) {  // a currency the catalog does not know shows two places
  }
  SetCurrencyDecimals(std::max(decimals, 0));
}

namespace {

// Written under the selection's lock, so that it never interleaves with
// another program's read-modify-write of the same file (kvf selection add).
bool SaveLocked(TkvfOrderSelection& s, const std::string& file) {
  // The lock lives in the optional until the function returns, so it covers the whole SaveToFile.
  // A lock that cannot be taken is reported with its error text, and nothing is written.
  std::optional<TFileLock> lock;
  try {
    lock.emplace(file);
  } catch (const EKvfError& e) {
    ShowError(fmt::format("Ошибка сохранения выборки!\r\n({})", e.what()));
    return false;
  }
  try {
    s.SaveToFile(file);
    return true;
  } catch (const EKvfError& e) {  // "Ошибка сохранения выборки!..."
    ShowError(e.what());
    return false;
  }
}

}  // namespace

bool TSelectionWindow::OpenSelection(const std::string& file) {
  // Loads into a fresh object, so a failed or refused read leaves the current selection, file name
  // and flags untouched.
  auto loaded = std::make_unique<TkvfOrderSelection>();
  const TDocumentRead read = loaded->LoadFromFile(file, AskToConvert);
  if (!SayDocumentRead(read)) return false;
  loaded->OrderReading = {AskToConvert, SayDocumentRead};
  selection_ = std::move(loaded);
  fileName_ = file;
  isNew_ = false;
  lastSelectionNo_ = selection_->FSelectionNo;
  // A file converted from an older version counts as unsaved, so closing asks whether to write it
  // back in the current format.
  saved_ = !read.Converted();
  selIndex_ = selection_->Count() > 0 ? 0 : -1;
  Activate();
  return true;
}

bool TSelectionWindow::SaveSelection(const std::string& file) {
  TkvfOrderSelection& s = *selection_;
  // Without a selection number the save is refused. UM_INITDOCUMENT is posted and runs after this
  // handler returns.
  if (s.FSelectionNo.empty()) {
    ShowError("Не указан номер заказа!");
    host_.Post(UM_INITDOCUMENT);
    return false;
  }
  if (!file.empty()) {  // Save As: the name as given
    if (!SaveLocked(s, file)) return false;
    fileName_ = file;
    isNew_ = false;
  } else {
    std::string target;
    // The rename question comes only when the number differs from the one last opened or saved,
    // ignoring case. For example, "S-12" against "s-12" does not ask.
    if (!SameTextI(s.FSelectionNo, lastSelectionNo_) &&
        AskConfirm("Изменился номер выборки. Переименовать файл согласно нового номера?")) {
      const auto chosen =
          host_.ChooseSaveName((fs::path(config_.SelectionDir) / (ProposedFileName() + ".kfs370")).string());
      if (!chosen) return false;
      target = *chosen;
    }
    // The data is written under the current name first, so a failed rename still leaves it saved
    // under the old name.
    if (!SaveLocked(s, fileName_)) return false;
    // A target equal to the current name, ignoring case, needs no move.
    if (!target.empty() && !SameTextI(target, fileName_)) {
      std::error_code ec;
      // Never over another file: an existing name is a failed move.
      if (fs::exists(target, ec) || (fs::rename(fileName_, target, ec), ec))
        ShowError("Ошибка переноса файла!");
      else
        fileName_ = target;
    }
  }
  // Reached also when the move failed: the content is saved either way, and the number becomes the
  // one to compare against on the next save.
  saved_ = true;
  lastSelectionNo_ = s.FSelectionNo;
  return true;
}

bool TSelectionWindow::CanClose() {
  if (saved_) return true;
  switch (AskYesNoCancel("Сохранить выборку?")) {
    case TYesNoCancel::Cancel: return false;
    case TYesNoCancel::No: return true;
    // A new selection has no file of its own yet, so Yes goes through the frame's Save As. An
    // existing one is saved under its name.
    case TYesNoCancel::Yes: return isNew_ ? host_.SaveThroughFrame(true) : SaveSelection();
  }
  // Reached only for a value outside the three answers.
  return false;
}

int TSelectionWindow::AddOrder(const std::string& file) {
  TkvfOrder order;
  if (!SayDocumentRead(order.LoadFromFile(file, AskToConvert))) return -1;
  int touched = 0;
  for (const auto& p : order.Positions) {
    int width = 0, height = 0;
    p->GetConstructionSize(width, height);
    // An existing item with the same order and position number, ignoring case, is overwritten in
    // place and keeps its inclusion. Any other position is appended as included. For example, an
    // order with positions 1, 2, 3, where 2 is already listed, appends two items and returns 3.
    int index = selection_->FindItem(order.FOrderNo, p->FPosNo);
    if (index < 0) {
      selection_->AddItem();
      index = selection_->Count() - 1;
      selection_->Items[static_cast<size_t>(index)]->FIncluded = true;
    }
    TkvfOrderSelectionItem& item = *selection_->Items[static_cast<size_t>(index)];
    item.FOrderNo = order.FOrderNo;
    item.FPosNo = p->FPosNo;
    item.FWidth = static_cast<float>(width);
    item.FHeight = static_cast<float>(height);
    item.FNumber = p->FNumber;
    item.FName = p->FName;
    // The file is stored as the reference RegistryReference builds against OrdersDir, not as the
    // path given.
    item.FOrderFile = RegistryReference(config_.OrdersDir, file);
    // The current row ends on the last position touched. An order without positions changes
    // nothing and returns 0.
    selIndex_ = index;
    Changed();
    ++touched;
  }
  return touched;
}

void TSelectionWindow::AddFromRegistry(const std::vector<std::pair<std::string, std::string>>& rows) {
  TWaitGuard wait;
  for (const auto& [no, file] : rows) {
    std::error_code ec;
    if (fs::is_regular_file(file, ec))
      AddOrder(file);
    else
      ShowError(fmt::format("Невозможно найти файл заказа № {}!\r\nФайл: {}.", no, file));
  }
  // Called with the marked registry rows. The pending flag is cleared even when some files were
  // missing, so the rows are not offered again.
  sourcePending_ = false;
}

void TSelectionWindow::Properties() {
  bool priceChanged = false;
  if (host_.RunPropertiesDialog(*selection_, priceChanged)) {
    Activate();
    Changed();
  }
  // The registry rows are posted after the dialog whether it was accepted or cancelled.
  // AddFromRegistry then clears the flag.
  if (sourcePending_) host_.Post(UM_ADDREGORDERS);
}

bool TSelectionWindow::RefreshItems(bool ask) {
  if (ask && !AskConfirm("Обновить данные выборки?")) return false;
  TWaitGuard wait;
  selection_->RefreshItems(true);
  return true;
}

bool TSelectionWindow::DeleteItem() {
  if (selIndex_ < 0 || selIndex_ >= selection_->Count() || !AskConfirm("Удалить позицию?")) return false;
  selection_->DeleteItem(selIndex_);
  // The current row stays at the same index, or moves to the new last item. For example, deleting
  // index 2 of three items selects index 1. An emptied list gives -1.
  if (selIndex_ >= selection_->Count()) selIndex_ = selection_->Count() - 1;
  Changed();
  return true;
}

void TSelectionWindow::ToggleAllIncluded() {
  // Unchecks every item when the first is included, and checks every item otherwise. On an empty
  // list the loop does nothing.
  const bool uncheck = selection_->Count() == 0 || selection_->Items.front()->FIncluded;
  for (auto& item : selection_->Items) item->FIncluded = !uncheck;
  Changed();
}

void TSelectionWindow::SetIncluded(int index, bool included) {
  if (index < 0 || index >= selection_->Count()) return;
  auto& item = *selection_->Items[static_cast<size_t>(index)];
  // Setting the state it already has leaves the selection saved.
  if (item.FIncluded == included) return;
  item.FIncluded = included;
  Changed();
}

void TSelectionWindow::SortByOrder() {
  selection_->SortByOrder();
  Changed();
}
void TSelectionWindow::SortByPos() {
  selection_->SortByPos();
  Changed();
}
void TSelectionWindow::SortByName() {
  selection_->SortByName();
  Changed();
}
void TSelectionWindow::SortByFile() {
  selection_->SortByFile();
  Changed();
}

void TSelectionWindow::MoveItem(int from, int to) {
  auto& items = selection_->Items;
  const int n = selection_->Count();
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  // The item is taken out before the erase, and inserted at `to` of the shortened vector, so it
  // lands exactly at `to`. For example, [A,B,C] moving 0 to 2 gives [B,C,A].
  auto moved = std::move(items[static_cast<size_t>(from)]);
  items.erase(items.begin() + from);
  items.insert(items.begin() + to, std::move(moved));
  selIndex_ = to;
  Changed();
}

TSelectionRow TSelectionWindow::Row(int index, bool refreshed) const {
  const auto& item = *selection_->Items.at(static_cast<size_t>(index));
  // The format is chosen at run time, hence fmt::runtime. For example, a width of 1250.4 shows as
  // "1250" by default and as "1250.4" refreshed.
  const char* format = refreshed ? "{:.1f}" : "{:.0f}";
  TSelectionRow r;
  r.included = item.FIncluded;
  r.orderNo = item.FOrderNo;
  r.posNo = item.FPosNo;
  r.width = fmt::format(fmt::runtime(format), item.FWidth);
  r.height = fmt::format(fmt::runtime(format), item.FHeight);
  r.number = std::to_string(item.FNumber);
  r.name = item.FName;
  r.file = item.FOrderFile;
  return r;
}

std::vector<std::string> TSelectionWindow::StatusTexts() const { return {selection_->FSelectionNo, selection_->FSelName}; }

}  // namespace kvf
