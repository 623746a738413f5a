#pragma once
// TOrderWindow: the logic of the order window without a window. It owns one
// order, knows its file, whether it is new and saved, and the number,
// customer and object as last loaded or saved; it adds positions through the
// new-position and fittings dialogs (always on a copy when editing), deletes,
// clears, finds, sorts, includes and moves them, recalculates with a backup per
// position, runs the properties, saves under the order number (the number
// checks against the registry, the rename question, the orders-folder rule,
// the last-number file, registering when AutoReg is on) and asks before
// closing. Dialogs and the frame reach it through TOrderWindowHost, so tests
// drive it with a script; the Qt window is a thin view over it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/order.h"
#include "orders/order_edit.h"

namespace kvf {

class TkvfSetup;
struct TkvfConfig;

class TOrderWindowHost {
 public:
  virtual ~TOrderWindowHost() = default;
  // "Новая позиция": figure, sizes and kind of a new position; false on Cancel.
  virtual bool RunPositionDialog(TkvfOrder& order, TkvfConstruction& position) = 0;
  // "Фурнитура" on a position; false on Cancel.
  virtual bool RunFittingsDialog(TkvfConstruction& position) = 0;
  // "Размеры позиции" on a copy of a position, opened on its figure and
  // sizes; true when OK resized and recalculated it (`needsFittings` when the
  // number of sashes changed: the fittings dialog follows). False on Cancel.
  virtual bool RunSizesDialog(TkvfOrder& order, TkvfConstruction& position, const TOutlineParams& sizes,
                              bool& needsFittings);
  // "Заказ" on the order; false on Cancel.
  virtual bool RunPropertiesDialog(TkvfOrder& order, bool& priceSettingsChanged) = 0;
  // The frame's save dialog with a proposed name; nullopt when cancelled.
  virtual std::optional<std::string> ChooseSaveName(const std::string& proposed) = 0;
  // Saving as the frame's "Сохранить" or "Сохранить как..." does it.
  virtual bool SaveThroughFrame(bool saveAs) = 0;
  // UM_INITDOCUMENT or UM_RECALC to this window, run after the current handler.
  virtual void Post(int message) = 0;
  // "Файл %s уже существует! Переписать поверх?" before a save replaces a
  // file that is not this window's own; no unless the user says yes.
  virtual bool AskOverwrite(const std::string& question);
};

// One row of the position list.
struct TPositionRow {
  bool included = true;
  std::string posNo, width, height, number, name, price, cost;
};

struct TOrderCommandStates {
  bool save = false, print = false, recalc = false, editDelete = false, selectAll = false, undo = false;
};

class TOrderWindow {
 public:
  static constexpr const char* kNewFileName = "NewOrder.kfo370";

  // A new order with the defaults of the settings and the catalog's rates.
  TOrderWindow(TOrderWindowHost& host, const TkvfConfig& config, TkvfSetup& setup, std::string programDir);

  TkvfOrder& Order() { return *order_; }
  const std::string& FileName() const { return fileName_; }
  // The window's title: "Заказ № ДЕМО-10 — ООО «Окна»" (the customer when there
  // is one), the file's name alone while the order has no number.
  std::string Title() const;
  bool IsNew() const { return isNew_; }
  // Whether the order is as its file has it: the changes that stand are those
  // it was saved or loaded with (a change and its undo come back to it).
  bool IsSaved() const { return revision_ == savedRevision_; }
  const std::string& LastOrderNo() const { return lastOrderNo_; }
  int SelIndex() const { return selIndex_; }
  void Select(int index);
  std::string ProposedFileName() const;  // the order number made a safe file name
  TOrderCommandStates States() const;

  // Takes an order made elsewhere (a calculation request) as this window's new, unsaved order.
  void TakeNewOrder(std::unique_ptr<TkvfOrder> order);
  // Loads the file; false after the load's own message (the window keeps its order).
  bool OpenOrder(const std::string& file);
  // Save (no name) or Save As (a name); false when refused or failed.
  bool SaveOrder(const std::string& file = {});
  // The close question; true when the window may close.
  bool CanClose();
  // The order's currency context becomes the pricing context of the settings.
  void Activate();

  std::vector<TPositionRow> Rows() const;
  TPositionRow Row(int index) const;
  // The particulars under the sketch.
  std::vector<std::string> ConstructionInfo(int index) const;
  // Order, customer, object and the total of the included positions for the status line.
  std::vector<std::string> StatusTexts() const;

  bool NewPosition();
  bool EditPosition();
  // "Размеры...": the selected position's figure and sizes changed on a copy,
  // which replaces it once recalculated; the position stays as it was on
  // Cancel or a failure (the engine's message shown).
  bool ResizePosition();
  // Deletes the given positions (none given: the selected one) after "Удалить
  // позицию?" or, for several, "Удалить выбранные позиции (N)?".
  bool DeletePositions(const std::vector<int>& indexes = {});
  bool DeletePosition() { return DeletePositions(); }
  bool ClearOrder();
  // "Отменить" (Ctrl+Z): takes back the last change of the order that stands
  // (positions added, edited, resized, deleted, pasted, moved, sorted,
  // included, recalculated; the order's properties), up to kUndoDepth of
  // them; false when there is none.
  // The changes kept are also held under kUndoBytes of position records (the
  // last change always), so that repricing a large order again and again
  // does not fill the memory.
  static constexpr size_t kUndoDepth = 50;
  static constexpr size_t kUndoBytes = 256u << 20;
  bool Undo();
  bool CanUndo() const { return !undo_.empty(); }
  // Finds the next position (after the selected one, from the top again)
  // whose number or name holds the text, ignoring case: "4" finds "004".
  // False when none does ("Запись не найдена"). FindNext (F3) repeats it.
  bool Find(const std::string& text);
  bool FindNext() { return Find(findText_); }
  void ToggleAllIncluded();
  void SetIncluded(int index, bool included);
  void SortByPosNo();
  void SortByName();
  // Drag and drop: the dragged position takes the target's index.
  void MovePosition(int from, int to);
  // "Пересчитать": every included position repriced, each with a backup; stops at a failure.
  bool Recalc();
  // UM_INITDOCUMENT: the properties dialog, the price-settings warning and the posted recalculation.
  void Properties();
  bool Register();
  // "&Добавить из файла...": copies of every position of an order file are
  // appended; the number of positions added, -1 when the file did not load.
  int MergeFromFile(const std::string& file);
  // Ctrl+C / Ctrl+V: positions through the process-wide position clipboard,
  // into this or another order window.
  void CopyPositions(const std::vector<int>& indexes) const;
  int PastePositions();
  static bool CanPaste();

 private:
  // Every change of the order: `change(edit)` makes it through the edit and
  // gives whether it happened. A change that did not happen, or failed (the
  // error goes on), is taken back whole; one that happened can be undone.
  template <typename F>
  bool Edit(F change);
  void Commit(std::unique_ptr<TOrderEdit> edit);
  // A new order or file: nothing to undo, `saved` or not.
  void Reset(bool saved);
  // Appends the position; a number the order already has becomes the next free one.
  void AppendNumbered(TOrderEdit& edit, std::unique_ptr<TkvfConstruction> position);
  void WriteLastNumber();

  TOrderWindowHost& host_;
  const TkvfConfig& config_;
  TkvfSetup& setup_;
  std::string programDir_;
  std::unique_ptr<TkvfOrder> order_;
  std::string fileName_ = kNewFileName;
  bool isNew_ = true;
  std::string lastOrderNo_;
  int selIndex_ = 0;
  std::string findText_;
  // The changes that stand, each with the revision it left the order at;
  // the revision the file has (-1: none has it).
  struct TStanding {
    std::unique_ptr<TOrderEdit> edit;
    int64_t revisionBefore = 0;
  };
  std::vector<TStanding> undo_;
  int64_t revision_ = 0, savedRevision_ = 0, lastRevision_ = 0;
};

}  // namespace kvf
