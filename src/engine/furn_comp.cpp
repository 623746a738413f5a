/*
 * Holds a sash's chosen fittings and the bill of items worked out from them. The fittings are the
 * complect ids in a fixed set of slots, plus the system, colour and extra complect lines.
 * SetComplement stores all of it. SetComplects copies the slots and then ApplySides marks the
 * sash's sides from the catalog's side table. Recalculate then rebuilds Items through
 * CalcComplement, and Refresh reruns those last two steps. AddItem appends to Items, merging equal
 * lines unless a line is asked to stand apart.
 */
#include "engine/furn_comp.h"

#include "storage/filter.h"
#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "core/geometry.h"
#include "engine/calc.h"
#include "engine/construction.h"

namespace kvf {

const std::string& TkvfFurnComp::Slot(int slot) const {
  // An index outside 0..kSlotCount-1 is clamped to the last slot, so Slot(-1) and Slot(kSlotCount)
  // both return slot kSlotCount-1.
  return *Slots(*this)[static_cast<size_t>(slot >= 0 && slot < kSlotCount ? slot : kSlotCount - 1)];
}

bool TkvfFurnComp::AllComplectsEmpty() const {
  // True only if every slot's id is empty; FAddComplects is not consulted here.
  for (const std::string* id : Slots(*this))
    if (!id->empty()) return false;
  return true;
}

void TkvfFurnComp::SetComplement(const std::string& furnSys, const std::string& profSys, const std::string& color,
                                 const std::string complects[7], bool userDefineHeight, int32_t userHandleHeight,
                                 const std::vector<std::string>* properties,
                                 const std::vector<std::string>* addComplects) {
  // Null properties or addComplects leave those lists empty. Items are rebuilt last, after the
  // slots are copied and the sides are marked, so the calculation sees both.
  FFurnSys = furnSys;
  FProfSys = profSys;
  FColor = color;
  FProperties = properties ? *properties : std::vector<std::string>{};
  FAddComplects = addComplects ? *addComplects : std::vector<std::string>{};
  SetComplects(complects, userDefineHeight, userHandleHeight);
  Recalculate();
}

void TkvfFurnComp::SetComplects(const std::string complects[7], bool userDefineHeight, int32_t userHandleHeight) {
  for (int i = 0; i < kSlotCount; ++i) *Slots(*this)[static_cast<size_t>(i)] = complects[i];
  FUserDefineHeight = userDefineHeight;
  FUserHandleHeight = userHandleHeight;
  ApplySides();
}

void TkvfFurnComp::Refresh() {
  ApplySides();
  Recalculate();
}

void TkvfFurnComp::ApplySides() {
  std::string addText;
  for (const std::string& line : FAddComplects) addText += line;
  // Empty slots with no extra complect text mean no fittings at all. Clear resets every member and
  // Items, and the sides keep whatever marks they had.
  if (AllComplectsEmpty() && addText.empty()) {
    Clear();
    return;
  }
  FHandleColor = GetComplectColor(FHandle);
  FDriveColor = GetComplectColor(FDrive);
  FComplectImage = GetComplectImage(FComplect);
  FHandleImage = GetComplectImage(FHandle);
  FDriveImage = GetComplectImage(FDrive);
  // Without a hinge, the hinge colour comes from the complect and the hinge image takes a fixed
  // number.
  if (!FHinge.empty()) {
    FHingeColor = GetComplectColor(FHinge);
    FHingeImage = GetComplectImage(FHinge);
  } else {
    FHingeColor = GetComplectColor(FComplect);
    FHingeImage = 20;
  }
  std::vector<TkvfLine>& sides = FFlugel->FSides;
  // With no complect, every side loses its opening, handle, hinge and drive marks.
  if (FComplect.empty()) {
    for (TkvfLine& s : sides) {
      s.FOpenMark = false;
      s.FApexSide = -1;
      s.FHandleHeight = 0;
      s.FHandled = s.FHinged = s.FDriven = false;
    }
    return;
  }
  TTable& t = DM().T_FrnSide;
  // The side table is walked under a filter on this complect's ID. Side and RotSide count from 1,
  // so Side 1 means sides[0]. Rows naming a side the sash lacks are skipped, and sides with no row
  // keep their earlier marks.
  TFilterScope filter(t, "ID=" + QuotedFilterValue(FComplect));
  for (t.First(); !t.Eof(); t.Next()) {
    const int i = static_cast<int>(t.AsInteger("Side")) - 1;
    if (i < 0 || i >= static_cast<int>(sides.size())) continue;
    TkvfLine& s = sides[static_cast<size_t>(i)];
    s.FOpenMark = t.AsInteger("OpenMode") == 1;
    if (s.FOpenMark) s.FApexSide = static_cast<int32_t>(t.AsInteger("RotSide") - 1);
    // A side takes a handle only when the table marks it and either a handle is chosen or the
    // complect's image is 1 to 5.
    s.FHandled = t.AsInteger("Handled") == 1 && (!FHandle.empty() || (FComplectImage >= 1 && FComplectImage <= 5));
    const bool hinged = t.AsInteger("Banded") == 1;
    const bool driven = t.AsInteger("Drived") == 1;
    if (!s.FHandled) {
      s.FHandleHeight = 0;
    } else {
      const int direction = GetSideHandleDirect(FComplect, i + 1);
      // The height is the user's when FUserDefineHeight is set, else half the side's length passed
      // through CascadeRound. The direction is looked up by complect and 1-based side number.
      s.SetHandle(FUserDefineHeight ? FUserHandleHeight : CascadeRound(s.GetLength() / 2), direction);
    }
    s.FHinged = hinged;
    s.FDriven = driven;
  }
}

void TkvfFurnComp::Recalculate() {
  TCatalogReadScope catalogRead;
  // Items are emptied before CalcComplement fills them and emptied again if it throws, so a
  // failure never leaves a half-built list; the exception still propagates.
  ClearItems();
  try {
    CalcComplement(this);
  } catch (...) {
    ClearItems();
    throw;
  }
}

void TkvfFurnComp::Clear() {
  FFurnSys.clear();
  FProfSys.clear();
  FColor.clear();
  for (std::string* id : Slots(*this)) id->clear();
  FUserHandleHeight = 0;
  FUserDefineHeight = false;
  FComplectImage = FHandleImage = FHingeImage = FDriveImage = FSpareImage = -1;
  FHandleColor = FHingeColor = FDriveColor = FSpareColor = 0;
  FProperties.clear();
  FAddComplects.clear();
  ClearItems();
}

void TkvfFurnComp::AddItem(const std::string& article, const std::string& parentComplect, int32_t sideNo,
                           int32_t count, const std::string& comment, float length, bool separate,
                           const std::string& history) {
  // Empty articles, zero counts and virtual articles add nothing; a negative count is merged or
  // appended like any other.
  if (article.empty() || count == 0 || IsVirtualArticle(article)) return;
  // Lines not marked separate merge into an equal one. Adding count 2 and then count 3 with the
  // same article, parent, side, comment and length leaves one line of 5.
  if (!separate) {
    const int i = FindEqualItem(article, parentComplect, length, sideNo, comment);
    if (i >= 0) {
      Items[static_cast<size_t>(i)].FCount += count;
      return;
    }
  }
  TkvfFurnItem item;
  item.FArticle = article;
  item.FParentComplect = parentComplect;
  item.FCount = count;
  item.FLength = length;
  item.FComment = comment;
  item.FSideNo = sideNo;
  if (separate) item.FHistory = history;  // a line of its own keeps how it came
  Items.push_back(std::move(item));
}

int TkvfFurnComp::FindEqualItem(const std::string& article, const std::string& parentComplect, float length,
                                int32_t sideNo, const std::string& comment) const {
  for (size_t i = 0; i < Items.size(); ++i) {
    const TkvfFurnItem& it = Items[i];
    // Length is compared exactly as a float, so lengths that differ in any bit make two lines.
    if (it.FArticle == article && it.FParentComplect == parentComplect && it.FSideNo == sideNo &&
        it.FComment == comment && it.FLength == length)
      return static_cast<int>(i);
  }
  return -1;
}

int TkvfFurnComp::FindArticle(const std::string& article) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].FArticle == article) return static_cast<int>(i);
  return -1;
}

}  // namespace kvf
