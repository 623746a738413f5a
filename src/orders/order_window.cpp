/*
 * Keeps one open order for its window: the model object, the file it came from, an undo list and
 * revision numbers. Every change goes through Edit, or through a TOrderEdit handed to Commit,
 * which records it for Undo and gives the order a new revision. Saving records the revision it
 * wrote, which is how the window knows whether the order is saved. Dialogs and some questions go
 * through the host. SaveOrder chooses the target file, checks the number against the registry, and
 * writes the file and the registry row in one registry write. Copied positions are kept as
 * serialized records in one list shared by every window.
 */
#include "orders/order_window.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>

#include "catalog/lookups.h"
#include "core/configuration.h"
#include "core/cp1251.h"
#include "core/display_format.h"
#include "core/error.h"
#include "core/progress.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/spec_stream.h"
#include "core/text_utils.h"
#include "engine/order_format.h"
#include "orders/last_number.h"
#include "orders/registry.h"
#include "orders/registry_store.h"

namespace kvf {
namespace fs = std::filesystem;
namespace {

// Only the file name, without its folder.
std::string NamePart(const std::string& file) { return fs::path(file).filename().string(); }

void CreateFolderOf(const std::string& file) {
  const fs::path folder = fs::path(file).parent_path();
  if (folder.empty()) return;
  std::error_code ec;
  // Errors are ignored here. An existing folder is not an error.
  fs::create_directories(folder, ec);
}

// The copied positions, each as its record.
std::vector<std::string>& PositionClipboard() {
  // A function-local static: one list for the whole program, shared by every order window.
  static std::vector<std::string> records;
  return records;
}

}  // namespace

bool TOrderWindowHost::AskOverwrite(const std::string& question) { return AskConfirm(question, false); }

// The default host never runs the dialog, so ResizePosition returns false and the order is
// unchanged.
bool TOrderWindowHost::RunSizesDialog(TkvfOrder&, TkvfConstruction&, const TOutlineParams&, bool&) { return false; }

TOrderWindow::TOrderWindow(TOrderWindowHost& host, const TkvfConfig& config, TkvfSetup& setup, std::string programDir)
    : host_(host), config_(config), setup_(setup), programDir_(std::move(programDir)),
      order_(std::make_unique<TkvfOrder>()) {
  // A new order takes its choices from the setup. Both profile colors start at the base color of
  // the default profile system, and the furniture color at that of the default furniture system.
  TkvfOrder& o = *order_;
  o.FProfSys = setup.DefProfSys;
  o.FFurnSys = setup.DefFurnSys;
  o.FInnerProfColor = o.FOuterProfColor = GetSystemBaseColor(setup.DefProfSys);
  o.FFurnColor = GetSystemBaseColor(setup.DefFurnSys);
  o.FHandle = setup.DefHandle;
  o.FFalzType = setup.DefFalzType;
  o.FDornType = setup.DefDornType;
  o.FStulpType = setup.DefStulpFalzType;
  o.FFlugelType = setup.DefFlugelType;
  o.FMaterial = setup.DefMaterial;
  o.FCurrencyID = setup.CurCurrency;
  o.FPriceGroupNo = setup.PriceGrpNo;
  o.FNDSTax = setup.NDSTax;
  o.FTotalNDS = setup.TotalNDS;
  o.FShowIncludingNDS = setup.ShowIncludingNDS;
  o.FCreated1 = o.FCreated2 = Now();
  o.FRegDate = Today();
  LoadCurrencyRates(o.FCurrencyRates);
}

// An index outside the order, e.g. 5 in a three-position order, selects nothing (-1).
void TOrderWindow::Select(int index) { selIndex_ = index >= 0 && index < order_->Count() ? index : -1; }

std::string TOrderWindow::ProposedFileName() const {
  std::string name = order_->FOrderNo;
  // Only the cleaned number. SaveOrder adds the ".kfo370" extension.
  SafeFileName(name);
  return name;
}

TOrderCommandStates TOrderWindow::States() const {
  TOrderCommandStates s;
  s.save = !IsSaved();
  // Print and recalc need at least one included position.
  s.print = s.recalc = order_->HasIncluded();
  s.editDelete = selIndex_ >= 0 && selIndex_ < order_->Count();
  s.selectAll = order_->Count() > 0;
  s.undo = CanUndo();
  return s;
}

void TOrderWindow::Activate() {
  // Called again after opening, properties and recalc, so money is formatted with four decimals
  // while this window works.
  SetCurrencyDecimals(4);
}

void TOrderWindow::Reset(bool saved) {
  undo_.clear();
  // The new revision number has not been used before, and -1 matches no revision. Either way the
  // old undo entries and any earlier saved state are forgotten.
  revision_ = ++lastRevision_;
  savedRevision_ = saved ? revision_ : -1;
}

template <typename F>
bool TOrderWindow::Edit(F change) {
  auto edit = std::make_unique<TOrderEdit>(*order_);
  bool happened = false;
  try {
    happened = change(*edit);
  } catch (const std::exception& e) {
    try {
      edit->Undo();
    } catch (const std::exception& undo) {
      throw EKvfError(fmt::format("{}\r\n(Изменение отменено не полностью: {})", e.what(), undo.what()));
    }
    throw;
  }
  if (!happened) {
    edit->Undo();
    return false;
  }
  Commit(std::move(edit));
  return true;
}

void TOrderWindow::Commit(std::unique_ptr<TOrderEdit> edit) {
  // An empty edit leaves no undo entry and no new revision, so a saved order stays saved.
  if (edit->Empty()) return;
  // The revision before the edit is kept. Saved at 7, an edit makes 8, and undoing returns to 7,
  // which again counts as saved.
  undo_.push_back({std::move(edit), revision_});
  size_t bytes = 0;
  for (const TStanding& s : undo_) bytes += s.edit->KeptBytes();
  // The oldest entries go first while there are more than kUndoDepth entries or more than
  // kUndoBytes kept. The newest entry always stays, even if it alone is larger.
  while (undo_.size() > 1 && (undo_.size() > kUndoDepth || bytes > kUndoBytes)) {
    bytes -= undo_.front().edit->KeptBytes();
    undo_.erase(undo_.begin());
  }
  revision_ = ++lastRevision_;
}

void TOrderWindow::TakeNewOrder(std::unique_ptr<TkvfOrder> order) {
  // Clearing lastOrderNo_ makes any number count as changed on the first save, so the registry is
  // consulted then.
  order_ = std::move(order);
  Reset(false);
  fileName_ = kNewFileName;
  isNew_ = true;
  lastOrderNo_.clear();
  selIndex_ = order_->Count() > 0 ? 0 : -1;
}

bool TOrderWindow::OpenOrder(const std::string& file) {
  auto loaded = std::make_unique<TkvfOrder>();
  // The file is read into a separate order, so a failed read leaves the open order untouched.
  const TDocumentRead read = loaded->LoadFromFile(file, AskToConvert);
  if (!SayDocumentRead(read)) return false;
  order_ = std::move(loaded);
  Reset(!read.Converted());  // a converted order counts as changed
  fileName_ = file;
  isNew_ = false;
  // The number as on disk. SaveOrder compares with it to detect renumbering.
  lastOrderNo_ = order_->FOrderNo;
  selIndex_ = order_->Count() > 0 ? 0 : -1;
  Activate();
  return true;
}

void TOrderWindow::WriteLastNumber() { WriteLastOrderNumber(config_.OrdersDir, programDir_, order_->FOrderNo); }

std::string TOrderWindow::Title() const {
  const TkvfOrder& o = *order_;
  // Without a number, the title is the file name.
  if (o.FOrderNo.empty()) return fs::path(fileName_).filename().string();
  return o.FCustomer.empty() ? fmt::format("Заказ № {}", o.FOrderNo) : fmt::format("Заказ № {} — {}", o.FOrderNo, o.FCustomer);
}

// An empty `file` saves into the current file, possibly renamed; a non-empty one is a save-as.
// Every refusal or failure returns false and leaves savedRevision_ unchanged.
bool TOrderWindow::SaveOrder(const std::string& file) {
  TkvfOrder& o = *order_;
  if (o.FOrderNo.empty()) {
    ShowError("Не указан номер заказа!");
    host_.Post(UM_INITDOCUMENT);
    return false;
  }
  // A value the registry cannot hold would make an order that can never be
  // registered: refused before anything is written.
  if (const auto problem = RegistryLengthProblem(o)) {
    ShowError(fmt::format("Заказ не сохранен!\r\n{}", *problem));
    host_.Post(UM_INITDOCUMENT);
    return false;
  }
  const std::string& orders = config_.OrdersDir;
  // Compared case-insensitively. For a new order lastOrderNo_ is empty, so any non-empty number
  // counts as changed.
  const bool numberChanged = !SameTextI(o.FOrderNo, lastOrderNo_);
  const bool saveAs = !file.empty();
  // Where the order goes: decided, with every question, before the registry is locked.
  std::string target;
  if (saveAs) {  // the chosen name, in the orders folder when there is one
    // With an orders folder, only the chosen name is kept: file "C:\tmp\123.kfo370" becomes
    // "<orders>\123.kfo370".
    target = orders.empty() ? file : (fs::path(orders) / NamePart(file)).string();
  } else {
    target = fileName_;
    // If renaming is declined, the order stays in its current file.
    if (numberChanged && AskConfirm("Изменился номер заказа. Переименовать файл согласно нового номера?")) {
      const std::string proposed = (fs::path(orders) / (ProposedFileName() + ".kfo370")).string();
      const auto chosen = host_.ChooseSaveName(proposed);
      // A cancelled name choice ends the save before anything is written.
      if (!chosen) return false;
      target = *chosen;
    }
    if (!orders.empty()) target = (fs::path(orders) / NamePart(target)).string();  // order files live there
  }
  // On the firm's shared folder names that differ only in case are one name.
  target = ResolvePathCase(target);
  // An order saved before under the same number already owns its registry row, so its number needs
  // no lookup.
  const bool ownRow = !isNew_ && !numberChanged;
  auto refuseRegistered = [&](const TRegistryEntry& row) {
    ShowError(RegisteredMessage(o.FOrderNo, row.regDate));
    host_.Post(UM_INITDOCUMENT);
  };
  std::error_code ec;
  // Its own file is not something to overwrite, so no question is asked about it.
  const bool ownFile = !isNew_ && SameTextI(target, fileName_);
  bool existedBefore = false;
  // A number another order has is refused before any question. The look is
  // taken under the registry's write lock, so that another saver's file
  // whose row is not yet committed is never taken for an unregistered file;
  // the check is made again under the lock of the save below.
  std::optional<TRegistryEntry> taken;
  auto look = [&] {
    if (!ownRow) taken = CurrentRegistry().Find(o.FOrderNo);
    existedBefore = !ownFile && fs::exists(target, ec);
  };
  try {
    // The lock is taken only when a number lookup is needed. Otherwise the file check runs alone.
    if (!ownRow)
      CurrentRegistry().Write(look);
    else
      look();
  } catch (const EKvfError& e) {
    ShowError(fmt::format("Заказ не сохранен!\r\n({})", e.what()));
    return false;
  }
  if (taken) {
    refuseRegistered(*taken);
    return false;
  }
  // The overwrite question is asked after the lock is released, so the check inside the save below
  // repeats it.
  if (existedBefore && !host_.AskOverwrite(fmt::format("Файл {} уже существует! Переписать поверх?", target)))
    return false;
  // Without save-as, the current file is written first and moved to the target afterwards.
  const std::string written = saveAs ? target : fileName_;  // the file the order is written into first
  // Remembered so a rollback removes only a file this save created.
  const bool createsWritten = !fs::exists(written, ec);

  // The number is checked, the file written and the row put in one registry
  // transaction: a second saver of the number waits and is then refused.
  const bool useRegistry = isNew_ || numberChanged || setup_.AutoReg;
  bool refused = false, writeFailed = false, renamed = false;
  auto save = [&](TRegistryStore* registry) {
    // `registry` is null when the save runs outside a registry write.
    if (registry && !ownRow) {
      if (const auto row = registry->Find(o.FOrderNo)) {  // another saver was quicker
        refused = true;
        refuseRegistered(*row);
        // Throwing aborts the registry write. `refused` keeps the handler below from removing
        // files or showing a second message.
        throw EKvfError("");
      }
    }
    if (!ownFile && !existedBefore && fs::exists(target, ec)) {  // made meanwhile, by nobody we asked about
      refused = true;
      ShowError(fmt::format("Файл {} уже существует!", target));
      throw EKvfError("");
    }
    CreateFolderOf(written);
    try {
      o.SaveToFile(written);
    } catch (const EKvfError& e) {  // "Ошибка сохранения заказа!..."
      writeFailed = true;
      ShowError(e.what());
      // `writeFailed` keeps the handler from removing the file or repeating the message.
      throw;
    }
    if (!saveAs && !SameTextI(target, fileName_)) {
      CreateFolderOf(target);
      // rename() replaces the other file in one step: nothing is deleted before the move succeeded
      std::error_code moveError;
      fs::rename(fileName_, target, moveError);
      // A failed move is shown, but the save still succeeds: renamed stays false and the order
      // keeps its old file name.
      if (moveError)
        ShowError("Ошибка переноса файла заказа согласно статуса!");
      else
        renamed = true;
    }
    if (registry && setup_.AutoReg) {
      // An existing order's row is put under the number it had before. A new order's row goes
      // under its new number.
      const std::string key = isNew_ ? o.FOrderNo : lastOrderNo_;
      // The reference names the file the order now lives in.
      registry->Put(key, RegistryEntryOf(o, RegistryReference(orders, renamed || saveAs ? target : fileName_)));
    }
  };
  try {
    if (useRegistry) {
      TRegistryStore& registry = CurrentRegistry();
      registry.Write([&] { save(&registry); });
    } else {
      save(nullptr);
    }
  } catch (const std::exception& e) {
    // Nothing half-done is left: a file this save made is removed, a renamed one gets its name back.
    if (renamed) fs::rename(target, fileName_, ec);
    if (!refused && !writeFailed && createsWritten) fs::remove(written, ec);
    if (!refused && !writeFailed) ShowError(fmt::format("Заказ не сохранен!\r\n({})", e.what()));
    return false;
  }
  // From here on the save succeeded: the file name, the number on disk and the saved revision
  // follow it.
  if (saveAs || renamed) fileName_ = target;
  isNew_ = false;
  if (saveAs || numberChanged) WriteLastNumber();
  savedRevision_ = revision_;
  lastOrderNo_ = o.FOrderNo;
  return true;
}

bool TOrderWindow::CanClose() {
  if (IsSaved()) return true;
  switch (AskYesNoCancel("Сохранить заказ?")) {
    case TYesNoCancel::Cancel: return false;
    case TYesNoCancel::No: return true;
    // A new order has no file yet, so Yes saves through the host. A failed save keeps the window
    // open.
    case TYesNoCancel::Yes: return isNew_ ? host_.SaveThroughFrame(true) : SaveOrder();
  }
  // Reached only for an answer outside the three cases.
  return false;
}

TPositionRow TOrderWindow::Row(int index) const {
  // at() throws for an index outside the order, where the other methods return quietly.
  const TkvfConstruction& p = *order_->Positions.at(static_cast<size_t>(index));
  int width = 0, height = 0;
  p.GetConstructionSize(width, height);
  const std::string currency = " " + GetCurrencyName(order_->FCurrencyID);
  TPositionRow r;
  r.included = p.FIncluded;
  r.posNo = p.FPosNo;
  r.width = std::to_string(width);
  r.height = std::to_string(height);
  r.number = std::to_string(p.FNumber);
  r.name = p.FName;
  // Price and cost have four decimals and the currency name, e.g. "12.5000 USD" style.
  r.price = FormatMoneyDisplay(p.FPrice, 4) + currency;
  r.cost = FormatMoneyDisplay(p.GetCost(), 4) + currency;
  return r;
}

std::vector<TPositionRow> TOrderWindow::Rows() const {
  std::vector<TPositionRow> rows;
  for (int i = 0; i < order_->Count(); ++i) rows.push_back(Row(i));
  return rows;
}

std::vector<std::string> TOrderWindow::ConstructionInfo(int index) const {
  std::vector<std::string> lines;
  // An index outside the order gives no lines.
  if (index < 0 || index >= order_->Count()) return lines;
  const TkvfConstruction& p = *order_->Positions[static_cast<size_t>(index)];
  try {
    lines.push_back("Фурнитура: " + GetSystemName(p.FFurnSys));
    lines.push_back("Профиль: " + GetProfSysName(p.FProfSys));
    lines.push_back("Цвет: " + GetColorName(p.FFurnColor));
    lines.push_back("Фальц: " + GetFalzName(p.FFalzType));
    // The second sash's part is empty when there is no second sash.
    lines.push_back(fmt::format("Дорнмасс (ств 1 / ств 2): {} / {}", GetDornName(p.FFlugel1->FDornType),
                                p.FFlugel2 ? GetDornName(p.FFlugel2->FDornType) : std::string()));
    lines.push_back("Тип штульпа: " + GetStulpName(p.FStulpType));
    lines.push_back("Тип створки: " + GetOpenName(p.FFlugelType));
    for (const std::string& name : p.ListComplectNames()) lines.push_back(name);
  } catch (const std::exception&) {  // the particulars are a courtesy: what could be read stays
  }
  return lines;
}

std::vector<std::string> TOrderWindow::StatusTexts() const {
  std::string total;
  try {
    // The total has two decimals, where the rows have four.
    total = "Итого: " + FormatMoneyDisplay(order_->GetTotal(), 2) + " " + GetCurrencyName(order_->FCurrencyID);
  } catch (const std::exception&) {  // a total beyond money's range shows nothing
  }
  // Number, customer, object and total, in this order.
  return {order_->FOrderNo, order_->FCustomer, order_->FObjectName, total};
}

bool TOrderWindow::NewPosition() {
  try {
    std::unique_ptr<TkvfConstruction> position = order_->NewPosition();
    // The position is built outside the order. Cancelling either dialog discards it and changes
    // nothing.
    if (!host_.RunPositionDialog(*order_, *position)) return false;
    if (!host_.RunFittingsDialog(*position)) return false;
    Edit([&](TOrderEdit& edit) {
      edit.Insert(order_->Count(), std::move(position));
      return true;
    });
    // The new position is last and becomes the selection.
    selIndex_ = order_->Count() - 1;
    return true;
  } catch (const std::exception& e) {  // the new position is freed; the order is as it was
    ShowError(e.what());
    return false;
  }
}

bool TOrderWindow::EditPosition() {
  if (selIndex_ < 0 || selIndex_ >= order_->Count()) return false;
  try {
    // The dialog works on a copy. The order is changed only by the Replace below, as one undoable
    // step.
    std::unique_ptr<TkvfConstruction> copy = order_->NewPosition();
    copy->CopyFrom(*order_->Positions[static_cast<size_t>(selIndex_)]);
    if (!host_.RunFittingsDialog(*copy)) return false;
    return Edit([&](TOrderEdit& edit) {
      edit.Replace(selIndex_, std::move(copy));
      return true;
    });
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}

bool TOrderWindow::ResizePosition() {
  if (selIndex_ < 0 || selIndex_ >= order_->Count()) return false;
  const TkvfConstruction& current = *order_->Positions[static_cast<size_t>(selIndex_)];
  const auto sizes = OutlineParamsOf(current);
  // A shape the sizes dialog cannot build is refused before anything is copied.
  if (!sizes) {
    ShowError(fmt::format("Фигуру позиции {} диалог размеров не строит: ее размеры здесь не меняются.", current.FPosNo));
    return false;
  }
  try {
    std::unique_ptr<TkvfConstruction> copy = order_->NewPosition();
    copy->CopyFrom(current);
    bool needsFittings = false;
    if (!host_.RunSizesDialog(*order_, *copy, *sizes, needsFittings)) return false;
    // Only when the sizes dialog asks for it are the fittings edited too. Cancelling them discards
    // the resize as well.
    if (needsFittings && !host_.RunFittingsDialog(*copy)) return false;
    return Edit([&](TOrderEdit& edit) {
      edit.Replace(selIndex_, std::move(copy));
      return true;
    });
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}

bool TOrderWindow::DeletePositions(const std::vector<int>& indexes) {
  std::vector<int> chosen;
  // With no indexes, the selected position is meant.
  for (const int i : indexes.empty() ? std::vector<int>{selIndex_} : indexes)
    if (i >= 0 && i < order_->Count()) chosen.push_back(i);
  std::sort(chosen.begin(), chosen.end());
  // E.g. {4, 1, 4, 9} in a five-position order becomes {1, 4}.
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  if (chosen.empty()) return false;
  const std::string question =
      chosen.size() == 1 ? "Удалить позицию?" : fmt::format("Удалить выбранные позиции ({})?", chosen.size());
  if (!AskConfirm(question)) return false;
  Edit([&](TOrderEdit& edit) {
    // Removing from the highest index down keeps the lower indexes valid.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) edit.Remove(*it);
    return true;
  });
  // Removing {1, 4} from five positions leaves three and selects min(1, 2) = 1. If none remain,
  // Count() - 1 gives -1.
  selIndex_ = std::min(chosen.front(), order_->Count() - 1);
  return true;
}

bool TOrderWindow::ClearOrder() {
  if (!AskConfirm("Удалить все позиции?")) return false;
  Edit([&](TOrderEdit& edit) {
    // On an empty order the edit stays empty and Commit drops it.
    for (int i = order_->Count() - 1; i >= 0; --i) edit.Remove(i);
    return true;
  });
  selIndex_ = -1;
  return true;
}

bool TOrderWindow::Undo() {
  if (undo_.empty()) return false;
  TStanding last = std::move(undo_.back());
  undo_.pop_back();
  // Returning to the revision before the edit marks the order saved again when that was the saved
  // state.
  revision_ = last.revisionBefore;
  int select = -1;
  try {
    // The entry is gone even if its undo fails partway.
    select = last.edit->Undo();
  } catch (const std::exception& e) {
    ShowError(fmt::format("Изменение отменено не полностью!\r\n({})", e.what()));
  }
  // The selection goes where Undo's result points, else the old one is clamped to the order.
  selIndex_ = select >= 0 ? select : std::min(selIndex_, order_->Count() - 1);
  return true;
}

bool TOrderWindow::Find(const std::string& text) {
  findText_ = Trim(text);
  // The match ignores case and leading or trailing blanks. findText_ keeps the trimmed text.
  const std::string wanted = AnsiUpperCase(findText_);
  if (wanted.empty()) return true;
  const int n = order_->Count();
  for (int step = 1; step <= n; ++step) {
    // Searching starts after the selection and wraps around, checking the selected position last:
    // with five positions and selection 3, it checks 4, 0, 1, 2, 3. With no selection it starts at
    // 0. An empty order finds nothing.
    const int i = ((selIndex_ < 0 ? -1 : selIndex_) + step) % n;
    const TkvfConstruction& p = *order_->Positions[static_cast<size_t>(i)];
    if (AnsiUpperCase(p.FPosNo).find(wanted) != std::string::npos ||
        AnsiUpperCase(p.FName).find(wanted) != std::string::npos) {
      selIndex_ = i;
      return true;
    }
  }
  return false;
}

void TOrderWindow::ToggleAllIncluded() {
  // If the first position is included, all are excluded; otherwise all are included.
  const bool uncheck = order_->Count() == 0 || order_->Positions.front()->FIncluded;
  Edit([&](TOrderEdit& edit) {
    for (int i = 0; i < order_->Count(); ++i)
      if (order_->Positions[static_cast<size_t>(i)]->FIncluded == uncheck) edit.SetIncluded(i, !uncheck);
    return true;
  });
}

void TOrderWindow::SetIncluded(int index, bool included) {
  if (index < 0 || index >= order_->Count()) return;
  // No edit and no new revision when nothing would change.
  if (order_->Positions[static_cast<size_t>(index)]->FIncluded == included) return;
  Edit([&](TOrderEdit& edit) {
    edit.SetIncluded(index, included);
    return true;
  });
}

void TOrderWindow::SortByPosNo() {
  Edit([&](TOrderEdit& edit) {
    // The sort is recorded as one reordering step, undoable as a whole.
    edit.Reorder([&](auto&) { order_->SortByPosNo(); });
    return true;
  });
}

void TOrderWindow::SortByName() {
  Edit([&](TOrderEdit& edit) {
    edit.Reorder([&](auto&) { order_->SortByName(); });
    return true;
  });
}

void TOrderWindow::MovePosition(int from, int to) {
  auto& list = order_->Positions;
  const int n = order_->Count();
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  Edit([&](TOrderEdit& edit) {
    edit.Reorder([&](auto&) {
      std::unique_ptr<TkvfConstruction> moved = std::move(list[static_cast<size_t>(from)]);
      list.erase(list.begin() + from);
      // Both indexes are inside the order. Moving 0 to 2 in [A,B,C,D] gives [B,C,D] after the
      // erase and [B,C,A,D] after the insert, so A ends at index 2.
      list.insert(list.begin() + std::min(to, n - 1), std::move(moved));
    });
    return true;
  });
  selIndex_ = to;
}

bool TOrderWindow::Recalc() {
  if (!AskConfirm("Пересчитать выделенные изделия с текущими установками?")) return false;
  Activate();
  // The progress counts only included positions, as the loop steps only for them.
  TProgress progress("Пересчет заказа", order_->IncludedCount());
  // The positions repriced before a failure stay so (one change); the failing one is as it was.
  auto edit = std::make_unique<TOrderEdit>(*order_);
  bool failed = false;
  for (int i = 0; i < order_->Count() && !failed; ++i) {
    if (!order_->Positions[static_cast<size_t>(i)]->FIncluded) continue;
    try {
      // Modify keeps the position's state in the edit before it is repriced, so TakeBackLast can
      // restore it.
      edit->Modify(i).RecalcPrice();
    } catch (const std::exception& e) {
      std::string message = fmt::format("{}\r\n[Позиция: {}]", e.what(), order_->Positions[static_cast<size_t>(i)]->FPosNo);
      try {
        edit->TakeBackLast();
      } catch (const std::exception& restore) {
        message += fmt::format("\r\n(Позиция не восстановлена: {})", restore.what());
      }
      ShowError(message);
      failed = true;
      break;
    }
    progress.Step();
  }
  // Committed even after a failure, so the positions already repriced are one undoable step.
  Commit(std::move(edit));
  return !failed;
}

void TOrderWindow::Properties() {
  bool priceChanged = false;
  try {
    // The dialog edits the order's head inside the edit. Declining it undoes whatever the dialog
    // set.
    if (!Edit([&](TOrderEdit& edit) { return host_.RunPropertiesDialog(edit.Head(), priceChanged); })) return;
  } catch (const std::exception& e) {  // the order's properties are as they were
    ShowError(e.what());
    return;
  }
  Activate();
  // The recalc is only asked for when there are positions to reprice.
  if (order_->Count() > 0 && priceChanged) {
    ShowWarning("Были изменены настройки, влияющие на цену изделий.\r\nДля корректной работы необходимо пересчитать заказ!");
    host_.Post(UM_RECALC);
  }
}

void TOrderWindow::AppendNumbered(TOrderEdit& edit, std::unique_ptr<TkvfConstruction> position) {
  // A position number already in the order is replaced: highest numeric number plus one, three
  // digits, increased until free. With "001", "002" and "010" in the order, a pasted "002" becomes
  // "011".
  if (order_->FindPosition(position->FPosNo)) {
    int next = 0;
    for (const auto& p : order_->Positions) next = std::max(next, StrToIntOrZero(p->FPosNo));
    do {
      position->FPosNo = fmt::format("{:03}", ++next);
    } while (order_->FindPosition(position->FPosNo));
  }
  edit.Insert(order_->Count(), std::move(position));
  // The last appended position becomes the selection.
  selIndex_ = order_->Count() - 1;
}

int TOrderWindow::MergeFromFile(const std::string& file) {
  TkvfOrder source;
  // -1 tells an unreadable file apart from a file with no positions (0).
  if (!SayDocumentRead(source.LoadFromFile(file, AskToConvert))) return -1;
  const bool hadPositions = order_->Count() > 0;
  int added = 0;
  auto edit = std::make_unique<TOrderEdit>(*order_);  // what was added before a failure stays
  try {
    for (const auto& p : source.Positions) {
      std::unique_ptr<TkvfConstruction> copy = order_->NewPosition();
      copy->CopyFrom(*p);
      AppendNumbered(*edit, std::move(copy));
      ++added;
    }
  } catch (const std::exception& e) {
    ShowError(fmt::format("Ошибка добаления изделий из файла [{}]!\r\n({})", file, e.what()));
  }
  Commit(std::move(edit));
  // Merging into an empty order asks for no recalc.
  if (hadPositions && added > 0) {
    ShowWarning("Для корректной работы необходимо пересчитать заказ!");
    host_.Post(UM_RECALC);
  }
  return added;
}

void TOrderWindow::CopyPositions(const std::vector<int>& indexes) const {
  std::vector<std::string> records;
  for (int i : indexes) {
    if (i < 0 || i >= order_->Count()) continue;
    TSpecStream s;
    order_->Positions[static_cast<size_t>(i)]->SaveToStream(s);
    // Each record is the position's serialized bytes.
    records.emplace_back(s.Bytes());
  }
  // Copying nothing, e.g. only invalid indexes, keeps what the list held before.
  if (!records.empty()) PositionClipboard() = std::move(records);
}

bool TOrderWindow::CanPaste() { return !PositionClipboard().empty(); }

int TOrderWindow::PastePositions() {
  int added = 0;
  auto edit = std::make_unique<TOrderEdit>(*order_);  // what was pasted before a failure stays
  try {
    for (const std::string& record : PositionClipboard()) {
      std::unique_ptr<TkvfConstruction> p = order_->NewPosition();
      TSpecStream s(record);
      // Records are read with the current format version, the one SaveToStream wrote them in.
      p->LoadFromStream(s, order_format::kVersion);  // the clipboard holds the current layout
      AppendNumbered(*edit, std::move(p));
      ++added;
    }
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  // What was pasted before a failure stays as one undoable step. The count tells the caller how
  // much.
  Commit(std::move(edit));
  return added;
}

bool TOrderWindow::Register() { return RegisterOrder(*order_, fileName_, lastOrderNo_, config_.OrdersDir, false); }

}  // namespace kvf
