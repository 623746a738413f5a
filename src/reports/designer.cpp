/*
 * Implements the windowless report designer. Every change to the template goes through Edit: it
 * stores the template and selection on the undo stack, runs the change, and rolls back if the
 * change throws. A change that leaves the template equal to its stored copy is dropped from the
 * stack. Position and size edits pass through Snap and then KeepInside. Callers grow a band's
 * height before KeepInside, so the object fits vertically. New, Open and SaveAs reset `saved_`,
 * which Modified compares with `tpl_`. Each successful change ends in Notify.
 */
#include "reports/designer.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "core/error.h"

namespace kvf {
namespace {

// Edit drops the oldest snapshot once the undo stack holds more than this many.
constexpr size_t kUndoDepth = 200;

// Only these three kinds get a generated name and a dataset in AddBand, and the two detail kinds
// also get a master.
bool IsDataKind(TBandKind k) {
  return k == TBandKind::MasterData || k == TBandKind::DetailData || k == TBandKind::SubDetailData;
}

// The lowest edge of a band's objects, mm.
double ObjectsBottom(const TReportBand& band) {
  double bottom = 0;
  for (const TReportObject& o : band.objects) bottom = std::max(bottom, o.y + std::max(0.0, o.height));
  return bottom;
}

}  // namespace

// Calls New, so a designer always holds a template and is never without bands.
TReportDesigner::TReportDesigner() { New(); }

// Resets everything except the clipboard, so a copied object can still be pasted into the new
// template. `saved_` equals `tpl_`, so Modified is false.
void TReportDesigner::New() {
  tpl_ = TReportTemplate();
  tpl_.title = "Новый отчет";
  TReportBand title;
  title.kind = TBandKind::ReportTitle;
  title.height = 15;
  TReportBand data;
  data.kind = TBandKind::MasterData;
  data.name = "Master1";
  data.dataset = "frdOrderPosSpec";
  data.height = 8;
  tpl_.bands = {title, data};
  saved_ = tpl_;
  file_.clear();
  warnings_.clear();
  sel_ = {};
  undo_.clear();
  redo_.clear();
  Notify();
}

void TReportDesigner::Open(const std::filesystem::path& file) {
  std::vector<std::string> warnings;
  // Loading into a local first means a throwing LoadTemplate leaves the template, file name,
  // warnings and undo history untouched.
  TReportTemplate tpl = LoadTemplate(file, &warnings);  // raises; nothing changed then
  tpl_ = std::move(tpl);
  saved_ = tpl_;
  file_ = file;
  warnings_ = std::move(warnings);
  sel_ = {};
  undo_.clear();
  redo_.clear();
  Notify();
}

void TReportDesigner::SaveAs(const std::filesystem::path& file) {
  // Save on a template that was never saved or opened ends here, because `file_` is empty after
  // New.
  if (file.empty()) throw EKvfError("Не задано имя файла шаблона");
  // what is written must read back: a template the builder would refuse is not saved
  ParseTemplate(TemplateText(tpl_), file.string());
  SaveTemplate(tpl_, file);
  file_ = file;
  saved_ = tpl_;
  Notify();
}

// This is not undoable, but it still notifies. For example, Select(1, 7) on a band with 3 objects
// gives {1, -1}: the band stays selected.
void TReportDesigner::Select(int band, int object) {
  if (band < 0 || band >= static_cast<int>(tpl_.bands.size())) {
    sel_ = {};
  } else {
    const int count = static_cast<int>(tpl_.bands[static_cast<size_t>(band)].objects.size());
    sel_ = {band, object >= 0 && object < count ? object : -1};
  }
  Notify();
}

const TReportBand* TReportDesigner::SelectedBand() const {
  // Returns null for no selection or an index past the end. The pointer is valid only until the
  // bands vector next changes.
  return sel_.band >= 0 && sel_.band < static_cast<int>(tpl_.bands.size()) ? &tpl_.bands[static_cast<size_t>(sel_.band)]
                                                                           : nullptr;
}

const TReportObject* TReportDesigner::SelectedObject() const {
  const TReportBand* band = SelectedBand();
  if (!band || sel_.object < 0 || sel_.object >= static_cast<int>(band->objects.size())) return nullptr;
  return &band->objects[static_cast<size_t>(sel_.object)];
}

void TReportDesigner::Edit(const std::function<void()>& change) {
  // The snapshot is pushed before the change runs, so the lambda can read and modify `tpl_` freely
  // and can still be rolled back.
  undo_.push_back({tpl_, sel_});
  try {
    change();
  } catch (...) {
    // A failed change is undone without Notify, and the exception reaches the caller unchanged.
    tpl_ = std::move(undo_.back().tpl);
    sel_ = undo_.back().sel;
    undo_.pop_back();
    throw;
  }
  // Only the template is compared. A change that moves only the selection keeps the new selection,
  // but it cannot be undone.
  if (undo_.back().tpl == tpl_) {  // nothing changed (an object already at the edge)
    undo_.pop_back();
  } else {
    // A real change makes the redo states unreachable, so they are discarded.
    redo_.clear();
    if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
  }
  Notify();
}

void TReportDesigner::Undo() {
  if (undo_.empty()) return;
  // The current state goes to redo first, so Redo can return to it. The selection is restored
  // together with the template.
  redo_.push_back({tpl_, sel_});
  tpl_ = std::move(undo_.back().tpl);
  sel_ = undo_.back().sel;
  undo_.pop_back();
  Notify();
}

void TReportDesigner::Redo() {
  if (redo_.empty()) return;
  undo_.push_back({tpl_, sel_});
  tpl_ = std::move(redo_.back().tpl);
  sel_ = redo_.back().sel;
  redo_.pop_back();
  Notify();
}

double TReportDesigner::Snap(double v) const {
  // A grid of zero or less turns snapping off. With Grid 2.5, the value 6.3 gives round(2.52) ×
  // 2.5 = 7.5.
  if (Grid <= 0) return v;
  return std::round(v / Grid) * Grid;
}

// Inside the printable width, at or below the band's top; a band grows to
// hold an object taller than itself.
void TReportDesigner::KeepInside(TReportObject& o, const TReportBand& band) const {
  // The width is clamped first, so the x range [0, width − o.width] is never reversed. The y bound
  // uses max(0, …) for the same reason: an object taller than its band ends at y 0. For example,
  // with a printable width of 190, an object of width 50 at x 170 moves to x 140.
  const double width = PageWidth();
  o.width = std::clamp(o.width, 0.0, width);
  o.height = std::max(0.0, o.height);
  o.x = std::clamp(o.x, 0.0, width - o.width);
  o.y = std::clamp(o.y, 0.0, std::max(0.0, band.height - o.height));
}

std::string TReportDesigner::UniqueBandName(const std::string& base) const {
  // Takes the first free numeric suffix from 1. With Master1 present, the result is Master2.
  for (int i = 1;; ++i) {
    const std::string name = fmt::format("{}{}", base, i);
    if (!tpl_.FindBand(name)) return name;
  }
}

std::string TReportDesigner::UniqueObjectName(TObjectKind kind) const {
  // Every kind not listed, such as Rectangle, gets the base "Shape". Names are checked against the
  // objects of all bands, not only the target band.
  const char* base = kind == TObjectKind::Text      ? "Memo"
                     : kind == TObjectKind::Line    ? "Line"
                     : kind == TObjectKind::Picture ? "Picture"
                     : kind == TObjectKind::Sketch  ? "Sketch"
                                                    : "Shape";
  for (int i = 1;; ++i) {
    const std::string name = fmt::format("{}{}", base, i);
    bool used = false;
    for (const TReportBand& b : tpl_.bands)
      for (const TReportObject& o : b.objects) used = used || o.name == name;
    if (!used) return name;
  }
}

std::vector<std::string> TReportDesigner::MasterCandidates(TBandKind kind) const {
  // A detail takes master bands as masters, and a sub-detail takes detail bands. Every other kind
  // maps to itself, and the return after this gives an empty list.
  const TBandKind master = kind == TBandKind::DetailData      ? TBandKind::MasterData
                           : kind == TBandKind::SubDetailData ? TBandKind::DetailData
                                                              : kind;
  std::vector<std::string> names;
  if (master == kind) return names;
  for (const TReportBand& b : tpl_.bands)
    if (b.kind == master && !b.name.empty()) names.push_back(b.name);
  return names;
}

void TReportDesigner::AddBand(TBandKind kind) {
  Edit([&] {
    TReportBand band;
    band.kind = kind;
    // Data bands start 6 mm high and all other kinds 10 mm.
    band.height = IsDataKind(kind) ? 6 : 10;
    if (IsDataKind(kind)) {
      const char* base = kind == TBandKind::MasterData ? "Master" : kind == TBandKind::DetailData ? "Detail" : "SubDetail";
      band.name = UniqueBandName(base);
      band.dataset = kind == TBandKind::MasterData   ? "frdOrderPosSpec"
                     : kind == TBandKind::DetailData ? "frdFrameFurnCompSpec"
                                                     : "frdFurnCompItemSpec";
      // For detail kinds, the last band of the master kind in band order becomes the master.
      // Throwing inside Edit rolls the half-built insertion back.
      const std::vector<std::string> masters = MasterCandidates(kind);
      if (kind != TBandKind::MasterData) {
        if (masters.empty())
          throw EKvfError(kind == TBandKind::DetailData ? "Сначала добавьте главную полосу данных (MasterData)"
                                                        : "Сначала добавьте полосу деталей (DetailData)");
        band.master = masters.back();
      }
    }
    // A new group header starts with this field condition, which the user can change through
    // ChangeBand.
    if (kind == TBandKind::GroupHeader) band.condition = "[_POS_NO]";
    size_t at = tpl_.bands.size();
    // With a band selected, the new band goes right after it. Otherwise it goes at the end, or
    // before a trailing page footer when the new band is not itself a page footer.
    if (sel_.band >= 0) {
      at = static_cast<size_t>(sel_.band) + 1;
    } else if (kind != TBandKind::PageFooter && !tpl_.bands.empty() && tpl_.bands.back().kind == TBandKind::PageFooter) {
      at = tpl_.bands.size() - 1;
    }
    tpl_.bands.insert(tpl_.bands.begin() + static_cast<std::ptrdiff_t>(at), band);
    // The new band becomes the selection, with no object selected.
    sel_ = {static_cast<int>(at), -1};
  });
}

void TReportDesigner::AddObject(TObjectKind kind) {
  // Needs only a selected band. When an object is selected, the new object goes into that object's
  // band.
  if (sel_.band < 0) return;
  Edit([&] {
    TReportBand& band = tpl_.bands[static_cast<size_t>(sel_.band)];
    TReportObject o;
    o.kind = kind;
    // Every sketch gets the same fixed name and is never renumbered. All other kinds get a unique
    // name.
    o.name = kind == TObjectKind::Sketch ? "KVFImage" : UniqueObjectName(kind);
    switch (kind) {
      case TObjectKind::Text: o.width = 40, o.height = 5, o.text = "Текст"; break;
      case TObjectKind::Line: o.width = 40, o.height = 0; break;
      case TObjectKind::Rectangle: o.width = 40, o.height = 10; break;
      case TObjectKind::Picture: o.width = 30, o.height = 20; break;
      case TObjectKind::Sketch: o.width = 50, o.height = 40; break;
    }
    // The band is grown before KeepInside, so an object taller than the band keeps its full
    // height.
    band.height = std::max(band.height, o.height);
    KeepInside(o, band);
    band.objects.push_back(o);
    sel_.object = static_cast<int>(band.objects.size()) - 1;
  });
}

void TReportDesigner::MoveSelected(double dx, double dy) {
  if (!SelectedObject()) return;
  Edit([&] {
    TReportBand& band = tpl_.bands[static_cast<size_t>(sel_.band)];
    TReportObject& o = band.objects[static_cast<size_t>(sel_.object)];
    // The sum is snapped, so small steps can vanish. With Grid 1, moving from x 5 by 0.3 gives 5,
    // and Edit then drops the unchanged snapshot.
    o.x = Snap(o.x + dx);
    o.y = Snap(o.y + dy);
    KeepInside(o, band);
  });
}

void TReportDesigner::ResizeSelected(double dw, double dh) {
  if (!SelectedBand()) return;
  Edit([&] {
    TReportBand& band = tpl_.bands[static_cast<size_t>(sel_.band)];
    // With no object selected, only the band's height changes. It never drops below one grid step
    // (or 1 mm when there is no grid), and never below the bottom of its lowest object. For
    // example, height 8, objects ending at 6 and dh −5 give max(1, 6, 3) = 6.
    if (sel_.object < 0) {
      band.height = std::max({Grid > 0 ? Grid : 1.0, ObjectsBottom(band), Snap(band.height + dh)});
      return;
    }
    TReportObject& o = band.objects[static_cast<size_t>(sel_.object)];
    // Lines may shrink to zero in either direction. Other objects stop at one grid step (or 1 mm),
    // and the max also stops a negative snapped size.
    const double least = o.kind == TObjectKind::Line ? 0.0 : (Grid > 0 ? Grid : 1.0);
    o.width = std::max(o.kind == TObjectKind::Line && o.height > 0 ? 0.0 : least, Snap(o.width + dw));
    o.height = std::max(o.kind == TObjectKind::Line && o.width > 0 ? 0.0 : least, Snap(o.height + dh));
    band.height = std::max(band.height, o.height);
    KeepInside(o, band);
  });
}

void TReportDesigner::PlaceSelected(double x, double y, double w, double h) {
  if (!SelectedObject()) return;
  Edit([&] {
    TReportBand& band = tpl_.bands[static_cast<size_t>(sel_.band)];
    TReportObject& o = band.objects[static_cast<size_t>(sel_.object)];
    // These are absolute values, not offsets. Negative sizes become 0 for every kind of object.
    o.x = Snap(x);
    o.y = Snap(y);
    o.width = std::max(0.0, Snap(w));
    o.height = std::max(0.0, Snap(h));
    band.height = std::max(band.height, o.height);
    KeepInside(o, band);
  });
}

void TReportDesigner::ChangeObject(const TReportObject& object) {
  if (!SelectedObject()) return;
  Edit([&] {
    TReportBand& band = tpl_.bands[static_cast<size_t>(sel_.band)];
    TReportObject o = object;
    // The band grows to y + height, not just to the height, so a typed position fits. KeepInside
    // then clamps the values. The name is not checked against other objects.
    band.height = std::max(band.height, o.y + o.height);  // typed in: the band makes room
    KeepInside(o, band);
    band.objects[static_cast<size_t>(sel_.object)] = std::move(o);
  });
}

void TReportDesigner::ChangeBand(const TReportBand& changed) {
  if (!SelectedBand()) return;
  // The name check runs before Edit, so a rejected rename leaves no undo entry. Empty names may
  // repeat.
  for (size_t i = 0; i < tpl_.bands.size(); ++i)
    if (static_cast<int>(i) != sel_.band && !changed.name.empty() && tpl_.bands[i].name == changed.name)
      throw EKvfError(fmt::format("Полоса с именем {} уже есть", changed.name));
  Edit([&] {
    TReportBand& band = tpl_.bands[static_cast<size_t>(sel_.band)];
    const std::string oldName = band.name;
    TReportBand b = changed;
    // Only the band's own properties come from the panel. The band's objects stay, and its height
    // is kept at 0.5 mm or more and at least as tall as its objects.
    b.objects = band.objects;
    b.height = std::max({0.5, b.height, ObjectsBottom(b)});
    band = std::move(b);
    if (!oldName.empty() && band.name != oldName)  // the bands linked to it follow the new name
      for (TReportBand& other : tpl_.bands)
        if (other.master == oldName) other.master = band.name;
  });
}

void TReportDesigner::ChangeTitle(const std::string& title) {
  // Setting the same title is a no-op that Edit drops.
  Edit([&] { tpl_.title = title; });
}

void TReportDesigner::ChangePage(const TReportPage& page) {
  // At least 10 mm of printable space is needed in each direction. For example, a 210 mm width
  // with margins of 100 and 100 passes, while margins of 105 and 100 leave 5 and are rejected.
  if (page.width - page.marginLeft - page.marginRight < 10 || page.height - page.marginTop - page.marginBottom < 10)
    throw EKvfError("Поля страницы не оставляют места для печати");
  Edit([&] {
    tpl_.page = page;
    // A narrower printable width can push objects out, so every object in every band is clamped
    // again.
    for (TReportBand& band : tpl_.bands)
      for (TReportObject& o : band.objects) KeepInside(o, band);
  });
}

void TReportDesigner::DeleteSelected() {
  const TReportBand* selected = SelectedBand();
  if (!selected) return;
  // A band cannot be deleted while any band names it as master. Deleting an object is never
  // refused.
  if (sel_.object < 0 && !selected->name.empty())
    for (const TReportBand& b : tpl_.bands)
      if (b.master == selected->name)
        throw EKvfError(fmt::format("Полоса {} — главная для полосы {}: сначала удалите ее", selected->name, b.name));
  Edit([&] {
    TReportBand& band = tpl_.bands[static_cast<size_t>(sel_.band)];
    if (sel_.object >= 0) {
      band.objects.erase(band.objects.begin() + sel_.object);
      sel_.object = -1;
      return;
    }
    tpl_.bands.erase(tpl_.bands.begin() + sel_.band);
    // The selection moves to the band that took the deleted band's place, or to the new last band.
    // For example, deleting band 2 of 3 selects band 1, and deleting the only band gives -1.
    sel_ = {std::min(sel_.band, static_cast<int>(tpl_.bands.size()) - 1), -1};
  });
}

void TReportDesigner::Copy() {
  // Stores a copy, so later edits or deletion of the original do not change what Paste inserts.
  if (const TReportObject* o = SelectedObject()) clipboard_ = *o;
}

void TReportDesigner::Paste() {
  if (!clipboard_ || sel_.band < 0) return;
  Edit([&] {
    TReportBand& band = tpl_.bands[static_cast<size_t>(sel_.band)];
    TReportObject o = *clipboard_;
    // Only a sketch with the fixed sketch name keeps it. Every other pasted object is renamed to a
    // free name.
    if (o.kind != TObjectKind::Sketch || o.name != "KVFImage") o.name = UniqueObjectName(o.kind);
    // The copy is offset by one grid step (or 1 mm when there is no grid), and the band grows to y
    // + height so the offset copy fits.
    o.x += Grid > 0 ? Grid : 1;
    o.y += Grid > 0 ? Grid : 1;
    band.height = std::max(band.height, o.y + o.height);
    KeepInside(o, band);
    band.objects.push_back(std::move(o));
    sel_.object = static_cast<int>(band.objects.size()) - 1;
  });
}

void TReportDesigner::MoveBandUp() {
  if (sel_.band <= 0) return;
  Edit([&] {
    // Swapping is enough because master links go by name, not position. The selection follows the
    // moved band.
    std::swap(tpl_.bands[static_cast<size_t>(sel_.band)], tpl_.bands[static_cast<size_t>(sel_.band - 1)]);
    --sel_.band;
  });
}

void TReportDesigner::MoveBandDown() {
  // Does nothing at the last band or without a selection.
  if (sel_.band < 0 || sel_.band + 1 >= static_cast<int>(tpl_.bands.size())) return;
  Edit([&] {
    std::swap(tpl_.bands[static_cast<size_t>(sel_.band)], tpl_.bands[static_cast<size_t>(sel_.band + 1)]);
    ++sel_.band;
  });
}

}  // namespace kvf
