#pragma once
// TSetFurnController: the logic of the fittings dialog ("Фурнитура") of one
// position, without a window. It keeps one choice set per sash and the
// construction-wide choice, offers the lists (fittings_lists.h) in the filter
// context of the chosen system, door or window and sash, keeps the properties
// panel and the additional complects of the sash being edited, refreshes a
// private preview copy for the sketch, applies the choice to the construction
// with a backup (restored on failure), and gives the bill of materials with prices
// and its manual edits. The Qt dialog is a thin view over it; questions and
// errors reach the user through the prompts of core.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/money.h"
#include "catalog/row_chooser.h"
#include "engine/construction.h"
#include "engine/fittings_lists.h"

namespace kvf {

class TkvfSetup;

// The complect slots of a sash, in the order of the property sections.
enum class TSlot { Complect = 0, Handle = 1, Hinge = 2, Lock = 3, Cylinder = 4, Drive = 5, Latch = 6 };

// One line of the "Спецификация" tab; an empty row separates the two sashes.
struct TSpecRow {
  bool separator = false;
  int sash = 0;  // 0 or 1
  int item = -1; // index into that sash's complement items
  std::string no, article1, article2, length, side, count, name, price, cost, complect, comment;
};

// A fittings line as the line dialog enters it.
struct TFurnLine {
  std::string article;
  int count = 1;
  float length = 0;
  std::string comment;
  int side = 0;
};

class TSetFurnController {
 public:
  // Opens on the position (the dialog's Execute, steps 1 to 5). A null
  // position raises "Указатель на текущий объект = nil!".
  TSetFurnController(TkvfConstruction* construction, TkvfSetup& setup);
  ~TSetFurnController();

  TkvfConstruction& Construction() { return *construction_; }
  TkvfConstruction& Preview() { return *preview_; }

  // The construction-wide controls.
  std::string posNo;
  int number = 1;
  std::string profSys, color;
  int falzType = 0, stulpType = 0, flugelType = 0;
  std::string widthText, thicknessText;  // one decimal, as typed
  bool noRecalc = false;                 // "Не пересчитывать комплект"

  const std::string& FurnSys() const { return context_.furnSys; }
  // Recomputes the filter context and clears the profile system.
  void SetFurnSys(const std::string& furnSys);
  const TListContext& Context() const { return context_; }

  // Sashes: 2 for a single sash (both radio buttons disabled).
  bool TwoSashes() const { return construction_->FSashLayout != 2; }
  int MainSash() const { return construction_->FSashLayout == 1 ? 1 : 0; }
  int CurrentSash() const { return current_; }
  // "Левая створка" / "Правая створка", " (Главная)" after the main one.
  std::string SashCaption(int sash) const;
  // Stores the controls into the set of the sash being left and loads the other.
  void SwitchSash(int sash);
  // "%d x %d": the current sash's size in whole mm.
  std::string FalzSizeText() const;
  // "Размеры..." beside the sash size: the position's outlines made anew for
  // other sizes with the same number of sashes; OK calculates the choice for
  // them (a kept bill of materials no longer fits: noRecalc is cleared). False,
  // the message shown, for another number of sashes or sizes not buildable.
  bool SetSizes(const TOutlineParams& sizes);
  TkvfFlugel* CurrentFlugel() const;

  // The current sash's controls.
  TkvfSashChoice& Set() { return sets_[static_cast<size_t>(current_)]; }
  const TkvfSashChoice& SetOf(int sash) const { return sets_[static_cast<size_t>(sash)]; }
  const std::string& Slot(TSlot slot) const;
  // A complect chosen in (or cleared from) a combo: its property section is
  // rebuilt; a new handle also clears the lock.
  void SetSlot(TSlot slot, const std::string& id);
  // The Delete key in a combo: cleared, then the preview refreshed.
  bool ClearSlot(TSlot slot);
  // The rows a list offers now (for the main complect only those that fit the sash).
  std::vector<TListRow> Rows(TFurnList list);
  std::string Filter(TFurnList list) const;
  // "Почему нет?": the system's complects of the list's slot that it does not
  // offer now, each with the first reason; for an empty list, the one line
  // shown in the combo ("нет подходящих: Комплект ... — только для дверей"),
  // "" when the list has rows or the system has no complect of the kind.
  std::vector<TRefusedRow> Refused(TFurnList list);
  std::string EmptyListText(TFurnList list);

  // The handle height check box: on, the edit gets half the sash's height.
  void SetUserDefineHeight(bool on);
  bool HeightCheckEnabled() const;  // the setting UserDefineHeight

  // The properties panel: section -> its entries; the shown values change.
  const std::array<std::vector<TPropertyEntry>, kPropertySections>& Sections() const { return sections_; }
  void SetPropertyValue(int section, int entry, const std::string& value);

  // The additional complects of the current sash: "1. Name" lines.
  std::vector<std::string> AddComplectLines() const;
  void AddComplect(const std::string& id);
  // Removes the entry; the index now to select (-1 when the list is empty).
  int DeleteComplect(int index);
  bool DopCompExists() const { return !SetOf(current_).FAddComplects.empty(); }

  // The preview copy gets the complect choices of both sets (for the sketch).
  // On failure it is restored, the error shown, and false returned.
  bool RefreshPreview();

  // Stores the controls, validates, applies the whole choice with a backup of
  // the position; false (the message shown, the position as before) on failure.
  bool Apply();
  // OK: with noRecalc only the prices are rebuilt; otherwise Apply.
  bool Ok();
  // After the dialog closed with any result: the list filters removed and the
  // width and thickness remembered as the settings' defaults.
  void Close();

  // The "Спецификация" tab: apply, then the rows; nullopt when the apply failed.
  std::optional<std::vector<TSpecRow>> OpenSpecification();
  std::vector<TSpecRow> SpecRows() const;
  TMoney SpecTotal() const;
  std::string SpecTotalText() const;  // "%.4f"
  // Manual edits; each sets noRecalc.
  void AddLine(const TFurnLine& line);
  void EditLine(const TSpecRow& row, const TFurnLine& line);
  void DeleteLine(const TSpecRow& row);
  TFurnLine LineOf(const TSpecRow& row) const;

  // The whole choice as SetFittings takes it.
  TkvfFittingsChoice Choice() const;
  // Anything changed since the dialog opened (a choice, a property, a size,
  // the number, a line of the bill of materials): Esc and "Отмена" then ask.
  bool Changed() const;

 private:
  void LoadControls();   // the current set into the sections
  void StoreControls();  // the sections into the current set's property list
  std::vector<std::string> SectionProperties() const;  // what StoreControls stores
  TkvfFittingsChoice ShownChoice() const;  // Choice() with the sections as they are shown
  TkvfFittingsChoice opened_;
  std::string openedPosNo_;
  int openedNumber_ = 0;
  bool openedNoRecalc_ = false;
  bool sizesChanged_ = false;
  void RebuildSection(int section);
  void SelectStoredValues(int section);
  TkvfFurnComp* ComplementOf(int sash) const;

  TkvfConstruction* construction_;
  TkvfSetup& setup_;
  TAlternativeMemory alternatives_;  // an alternative article taken once is kept for the visit
  std::unique_ptr<TkvfConstruction> preview_;
  std::array<TkvfSashChoice, 2> sets_;
  int current_ = 0;
  TListContext context_;
  std::array<std::vector<TPropertyEntry>, kPropertySections> sections_;
};

}  // namespace kvf
