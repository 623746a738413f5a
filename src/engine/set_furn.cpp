/*
 * Backs the fittings dialog of one position. The constructor snapshots the position into a private
 * preview copy and loads the stored choice of each sash into sets_. It also fills the
 * construction-wide controls, either from the current sash's complement or from order and setup
 * defaults. It then loads the property sections and records an "opened" snapshot, which Changed
 * compares against. Property sections belong to the current sash only, so switching sash or
 * applying first stores them into that sash's set. Apply backs up the position and calls
 * SetFittings, restoring the backup if that throws. The specification methods read and edit the
 * sash complements directly and set noRecalc, so Ok then only reprices.
 */
#include "engine/set_furn.h"

#include <cmath>
#include <fmt/format.h>

#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "core/display_format.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/spec_stream.h"
#include "engine/calc.h"
#include "engine/furn_comp.h"
#include "engine/order.h"

namespace kvf {
namespace {

// "70,0" once the main window set the decimal comma.
std::string OneDecimal(float value) {
  std::string text = fmt::format("{:.1f}", value);
  for (char& c : text)
    if (c == '.') c = DisplayFormats().DecimalSeparator;
  return text;
}

// A number as typed in the width and thickness edits; nullopt when it is none.
std::optional<float> TypedFloat(const std::string& text) {
  if (const auto v = IniTextToFloat(text)) return *v;
  return std::nullopt;
}

template <class TChoice>
auto& SlotRef(TChoice& c, TSlot slot) {
  // Slots(c) is indexed by the TSlot value, so the enum's numbering must match the order of the
  // pointers Slots returns.
  return *Slots(c)[static_cast<size_t>(slot)];
}

std::string Money4(TMoney m) { return fmt::format("{:.4f}", m.ToDouble()); }

}  // namespace

TSetFurnController::TSetFurnController(TkvfConstruction* construction, TkvfSetup& setup)
    : construction_(construction), setup_(setup) {
  if (!construction_) throw EKvfError("Указатель на текущий объект = nil!");
  TkvfConstruction& c = *construction_;
  posNo = c.FPosNo;
  number = c.FNumber;
  // The preview is a separate construction on the same order, so sketch previews never change the
  // real position.
  preview_ = std::make_unique<TkvfConstruction>(c.FOrder);
  preview_->CopyFrom(c);
  sets_[0] = StoredChoice(c.FFlugel1.get());
  sets_[1] = StoredChoice(c.FFlugel2.get());
  // TwoSashes is false only for layout 2; in that case sash 0 is edited. Otherwise the main sash
  // (1 for layout 1, else 0) is edited first.
  current_ = TwoSashes() ? MainSash() : 0;
  context_.door = c.FObjectType != 0;
  context_.material = c.FOrder ? c.FOrder->FMaterial : 0;
  context_.subGroups = MainSubGroups(c.FSashLayout, current_);

  const TkvfFlugel* sash = CurrentFlugel();
  const TkvfFurnComp* comp = sash ? sash->FComplement.get() : nullptr;
  // A sash whose complement already names a furniture system supplies the controls, together with
  // the construction's own types and profile sizes. Otherwise the controls come from the
  // construction, the order and the setup's default profile sizes.
  if (comp && !comp->FFurnSys.empty()) {
    SetContextSystem(context_, comp->FFurnSys);
    profSys = comp->FProfSys;
    color = comp->FColor;
    falzType = c.FFalzType;
    stulpType = c.FStulpType;
    flugelType = c.FFlugelType;
    widthText = OneDecimal(c.FProfWidth);
    thicknessText = OneDecimal(c.FProfThickness);
  } else {
    SetContextSystem(context_, c.FFurnSys);
    profSys = c.FProfSys;
    color = c.FFurnColor;
    if (const TkvfOrder* order = c.FOrder) {
      // Only the set of the current sash receives the order's handle.
      Set().FHandle = order->FHandle;
      falzType = order->FFalzType;
      stulpType = order->FStulpType;
      flugelType = order->FFlugelType;
    }
    widthText = OneDecimal(setup_.DefProfWidth);
    thicknessText = OneDecimal(setup_.DefProfThickness);
  }
  // LoadControls must run before the snapshot, because ShownChoice reads the property sections it
  // fills.
  LoadControls();
  opened_ = ShownChoice();
  openedPosNo_ = posNo;
  openedNumber_ = number;
  openedNoRecalc_ = noRecalc;
}

TkvfFittingsChoice TSetFurnController::ShownChoice() const {
  TkvfFittingsChoice c = Choice();
  (current_ == 0 ? c.sash1 : c.sash2).FProperties = SectionProperties();
  return c;
}

bool TSetFurnController::Changed() const {
  // sizesChanged_ stays true after any successful SetSizes, even if the same sizes were set back
  // later.
  return sizesChanged_ || !(ShownChoice() == opened_) || posNo != openedPosNo_ || number != openedNumber_ || noRecalc != openedNoRecalc_;
}

TSetFurnController::~TSetFurnController() = default;

void TSetFurnController::SetFurnSys(const std::string& furnSys) {
  SetContextSystem(context_, furnSys);
  // Along with the new system's filter context, any profile system chosen so far is dropped.
  profSys.clear();
}

std::string TSetFurnController::SashCaption(int sash) const {
  std::string caption = sash == 0 ? "Левая створка" : "Правая створка";
  if (TwoSashes() && sash == MainSash()) caption += " (Главная)";
  return caption;
}

TkvfFlugel* TSetFurnController::CurrentFlugel() const {
  return (current_ == 0 ? construction_->FFlugel1 : construction_->FFlugel2).get();
}

std::string TSetFurnController::FalzSizeText() const {
  int width = 0, height = 0;
  // The text stays "0 x 0" when there is no current sash or the sash has no points.
  if (const TkvfFlugel* sash = CurrentFlugel(); sash && !sash->FPoints.empty()) sash->GetSashSize(width, height);
  return fmt::format("{} x {}", width, height);
}

bool TSetFurnController::SetSizes(const TOutlineParams& sizes) {
  // The sash layout of the new figure must equal the construction's, because sets_ and current_
  // were built for that number of sashes.
  if (SashLayoutOf(sizes.Figure) != construction_->FSashLayout) {
    ShowError("Число створок позиции здесь не меняется: выберите фигуру с тем же числом створок.");
    return false;
  }
  if (const auto problem = OutlineProblem(sizes)) {
    ShowError(fmt::format("Размеры не приняты: {}", *problem));
    return false;
  }
  try {
    // The real construction is rebuilt first, then the preview, so the sketch shows the same
    // outlines.
    construction_->RebuildOutlines(sizes);
    preview_->RebuildOutlines(sizes);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
  sizesChanged_ = true;
  noRecalc = false;
  return true;
}

void TSetFurnController::SwitchSash(int sash) {
  // Calls on a single sash, for the sash already shown, or with an index outside 0 and 1 are
  // ignored.
  if (!TwoSashes() || sash == current_ || sash < 0 || sash > 1) return;
  // Storing must precede the change of current_, since StoreControls writes into the set of
  // current_.
  StoreControls();
  current_ = sash;
  // Subgroups depend on the sash, so the context is updated before the new set's sections are
  // loaded.
  context_.subGroups = MainSubGroups(construction_->FSashLayout, current_);
  LoadControls();
}

const std::string& TSetFurnController::Slot(TSlot slot) const {
  return SlotRef(sets_[static_cast<size_t>(current_)], slot);
}

void TSetFurnController::SetSlot(TSlot slot, const std::string& id) {
  SlotRef(Set(), slot) = id;
  // The section index is the TSlot value. The rebuilt section keeps no stored selection, because
  // SelectStoredValues is not called here.
  RebuildSection(static_cast<int>(slot));
  if (slot == TSlot::Handle) {
    Set().FLock.clear();
    RebuildSection(static_cast<int>(TSlot::Lock));
  }
}

bool TSetFurnController::ClearSlot(TSlot slot) {
  // An empty id makes RebuildSection leave the section empty.
  SetSlot(slot, {});
  return RefreshPreview();
}

std::vector<TListRow> TSetFurnController::Rows(TFurnList list) {
  // The handle in the context is refreshed from the current set, so lists that depend on it follow
  // the latest choice.
  context_.handle = Set().FHandle;
  std::vector<TListRow> rows = ListRows(list, context_, CurrentFlugel());
  if (list == TFurnList::Dorn) {  // a dorn mass no article of the chosen complects serves is marked
    const TkvfSashChoice& set = Set();
    const std::array<std::string, kSlotCount> slots = SlotValues(set);
    const auto unserved = UnservedDornValues({slots.begin(), slots.end()});
    for (TListRow& r : rows)
      for (const auto& [id, element] : unserved)
        if (r.id == id) r.name += " — нет артикула для " + element;
  }
  return rows;
}

std::vector<TRefusedRow> TSetFurnController::Refused(TFurnList list) {
  context_.handle = Set().FHandle;
  return RefusedRows(list, context_, CurrentFlugel());
}

std::string TSetFurnController::EmptyListText(TFurnList list) {
  // Rows also refreshes the context's handle before Refused is asked. Only the first refused row
  // is explained.
  if (!Rows(list).empty()) return {};
  const std::vector<TRefusedRow> refused = Refused(list);
  if (refused.empty()) return {};  // the system has none of the kind: nothing to explain
  return "нет подходящих: " + refused.front().name + " — " + refused.front().reason;
}

std::string TSetFurnController::Filter(TFurnList list) const {
  // Works on a copy of the context, so this const method can set the handle without changing the
  // stored context.
  TListContext c = context_;
  c.handle = SetOf(current_).FHandle;
  return ListFilter(list, c);
}

bool TSetFurnController::HeightCheckEnabled() const { return setup_.UserDefineHeight; }

void TSetFurnController::SetUserDefineHeight(bool on) {
  Set().FUserDefineHeight = on;
  int width = 0, height = 0;
  if (const TkvfFlugel* sash = CurrentFlugel(); on && sash && !sash->FPoints.empty()) sash->GetSashSize(width, height);
  // For example, a sash 1400 high gives a handle height of 700. Turning the check off stores 0,
  // and no size is read.
  Set().FUserHandleHeight = on ? height / 2 : 0;
}

void TSetFurnController::SetPropertyValue(int section, int entry, const std::string& value) {
  // Out-of-range section or entry indices are ignored silently.
  if (section < 0 || section >= kPropertySections) return;
  auto& entries = sections_[static_cast<size_t>(section)];
  if (entry < 0 || entry >= static_cast<int>(entries.size())) return;
  entries[static_cast<size_t>(entry)].shown = value;
}

void TSetFurnController::RebuildSection(int section) {
  auto& entries = sections_[static_cast<size_t>(section)];
  // Cleared first, so an empty id or an id not found in T_FrnComp leaves the section with no
  // entries.
  entries.clear();
  const std::string& id = Slot(static_cast<TSlot>(section));
  if (id.empty()) return;
  TTable& comp = DM().T_FrnComp;
  // Locate moves the shared T_FrnComp cursor; PropKey is read from the row it lands on.
  if (!comp.Locate({"ID"}, {id})) return;
  entries = PropertyEntries(static_cast<int>(comp.AsInteger("PropKey")));
}

// The stored "section=ID" entries of the set pick the values shown.
void TSetFurnController::SelectStoredValues(int section) {
  for (const std::string& stored : Set().FProperties) {
    const auto choice = ParsePropertyChoice(stored);
    if (!choice || choice->section != section) continue;
    const int id = choice->id;
    TTable& prop = DM().T_SysProp;
    if (!prop.Locate({"ID"}, {int64_t{id}})) continue;
    const std::string value = prop.AsString("ValueName");
    for (TPropertyEntry& e : sections_[static_cast<size_t>(section)])
      if (id >= e.base && id < e.base + 10) e.shown = value;
  }
}

void TSetFurnController::LoadControls() {
  for (int s = 0; s < kPropertySections; ++s) {
    // Rebuilding discards the shown values, and the stored "section=ID" entries of the set then
    // pick them again.
    RebuildSection(s);
    SelectStoredValues(s);
  }
}

std::vector<std::string> TSetFurnController::SectionProperties() const {
  std::vector<std::string> properties;
  for (int s = 0; s < kPropertySections; ++s)
    for (const TPropertyEntry& e : sections_[static_cast<size_t>(s)])
      if (const auto id = PropertyValueId(e.base, e.shown)) properties.push_back(fmt::format("{}={}", s, *id));
  return properties;
}

void TSetFurnController::StoreControls() { Set().FProperties = SectionProperties(); }

std::vector<std::string> TSetFurnController::AddComplectLines() const {
  std::vector<std::string> lines;
  int n = 0;
  for (const std::string& id : SetOf(current_).FAddComplects) {
    const auto [found, name] = FindComplectName(id);
    // Unknown ids still get a number, so each number is the entry's position plus one, as
    // DeleteComplect's index expects.
    lines.push_back(found ? fmt::format("{}. {}", ++n, name)
                          : fmt::format("{}. ------ НЕИЗВЕСТНЫЙ КОМПЛЕКТ: ПРОВЕРЬТЕ ДАННЫЕ ------", ++n));
  }
  return lines;
}

void TSetFurnController::AddComplect(const std::string& id) {
  // Empty ids are ignored; the same id may be added more than once.
  if (!id.empty()) Set().FAddComplects.push_back(id);
}

int TSetFurnController::DeleteComplect(int index) {
  auto& list = Set().FAddComplects;
  // An invalid index changes nothing and selects the last entry, or -1 when the list is empty.
  if (index < 0 || index >= static_cast<int>(list.size())) return list.empty() ? -1 : static_cast<int>(list.size()) - 1;
  list.erase(list.begin() + index);
  if (list.empty()) return -1;
  // For example, deleting index 2 of three leaves two entries and selects 1; deleting index 0
  // selects the new first entry.
  return std::min(index, static_cast<int>(list.size()) - 1);
}

TkvfFittingsChoice TSetFurnController::Choice() const {
  TkvfFittingsChoice c;
  c.FFurnSys = context_.furnSys;
  c.FProfSys = profSys;
  c.FFurnColor = color;
  c.FFalzType = falzType;
  c.FStulpType = stulpType;
  c.FFlugelType = flugelType;
  // A width or thickness that does not parse is passed on as 0.
  c.FProfWidth = TypedFloat(widthText).value_or(0);
  c.FProfThickness = TypedFloat(thicknessText).value_or(0);
  // The sets go in as stored, so the current sash's properties are those of the last
  // StoreControls; Apply stores first.
  c.sash1 = sets_[0];
  c.sash2 = sets_[1];
  return c;
}

bool TSetFurnController::RefreshPreview() {
  try {
    // Only the preview copy is changed here; the catch below relies on ChangeOrRestore having
    // restored it.
    ChangeOrRestore(*preview_, [&] { preview_->PreviewFittings(Choice()); });
    return true;
  } catch (const std::exception& e) {  // the preview is as it was
    ShowError(e.what());
    return false;
  }
}

bool TSetFurnController::Apply() {
  StoreControls();
  // One sash needs sets_[0]. Two sashes need both, and the left is checked first.
  if (!TwoSashes()) {
    if (sets_[0].FComplect.empty()) {
      ShowError("Не указан комплект фурнитуры!");
      return false;
    }
  } else if (sets_[0].FComplect.empty()) {
    ShowError("Не указан левый комплект фурнитуры!");
    return false;
  } else if (sets_[1].FComplect.empty()) {
    ShowError("Не указан правый комплект фурнитуры!");
    return false;
  }
  TSpecStream backup;
  try {
    TWaitGuard wait;
    // The backup is taken before any field is changed, so a failed backup leaves the position
    // untouched.
    construction_->SaveBackup(backup);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
  try {
    // Number and count are set inside the same try, so RestoreBackup also undoes them when
    // SetFittings throws.
    construction_->FPosNo = posNo;
    construction_->FNumber = number;
    construction_->SetFittings(Choice());
    return true;
  } catch (const std::exception& e) {
    try {
      construction_->RestoreBackup(backup);
    } catch (const std::exception& restore) {
      // A failed restore is reported first, then the SetFittings error.
      ShowError(restore.what());
    }
    ShowError(ExplainedMessage(e));
    return false;
  }
}

bool TSetFurnController::Ok() {
  // With noRecalc set, the controls are not applied: only RecalcPrice runs over the kept bill of
  // materials.
  if (!noRecalc) return Apply();
  try {
    construction_->RecalcPrice();
    return true;
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}

void TSetFurnController::Close() {
  if (HasDM()) {
    // These three shared tables have their filters removed, but only while DM is available.
    for (TTable* t : {&DM().T_SysList, &DM().T_SysProp, &DM().T_FrnComp}) {
      t->SetFiltered(false);
      t->SetFilter({});
    }
  }
  // Only a width or thickness that parses replaces the setup default.
  if (const auto w = TypedFloat(widthText)) setup_.DefProfWidth = *w;
  if (const auto t = TypedFloat(thicknessText)) setup_.DefProfThickness = *t;
}

TkvfFurnComp* TSetFurnController::ComplementOf(int sash) const {
  const TkvfFlugel* f = (sash == 0 ? construction_->FFlugel1 : construction_->FFlugel2).get();
  // Null when the sash or its complement is missing.
  return f ? f->FComplement.get() : nullptr;
}

std::optional<std::vector<TSpecRow>> TSetFurnController::OpenSpecification() {
  // The position is applied first, so the rows reflect the choice in the controls.
  if (!Apply()) return std::nullopt;
  return SpecRows();
}

std::vector<TSpecRow> TSetFurnController::SpecRows() const {
  std::vector<TSpecRow> rows;
  for (int sash = 0; sash < 2; ++sash) {
    const TkvfFurnComp* comp = ComplementOf(sash);
    if (!comp) continue;
    // Sash 0 rows come first. The separator is added only when the second sash has items of its
    // own.
    if (sash == 1) {
      if (comp->Items.empty()) continue;
      TSpecRow separator;
      separator.separator = true;
      rows.push_back(separator);
    }
    for (size_t i = 0; i < comp->Items.size(); ++i) {
      const TkvfFurnItem& it = comp->Items[i];
      const TArticleData data = GetArticleData(it.FArticle, false);
      const TMoney price = GetArticlePrice(it.FArticle, false, construction_->Pricing());
      TSpecRow r;
      r.sash = sash;
      // The row keeps the sash and item index, which LineOf, EditLine and DeleteLine use to find
      // the item again.
      r.item = static_cast<int>(i);
      // Numbering is 1-based and restarts for each sash.
      r.no = fmt::format("{}.", i + 1);
      r.article1 = data.prodArticle;
      r.article2 = data.prodArticle2;
      // A length of 0 is left blank rather than shown as "0.0".
      r.length = it.FLength != 0 ? fmt::format("{:.1f}", it.FLength) : std::string();
      r.side = std::to_string(it.FSideNo);
      r.count = std::to_string(it.FCount);
      r.name = data.name;
      r.price = Money4(price);
      r.cost = Money4(LineCost(price, MaterialQuantity(it.FCount, it.FLength)));
      r.complect = it.FParentComplect;
      r.comment = it.FComment;
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

TMoney TSetFurnController::SpecTotal() const {
  TMoney total;
  for (int sash = 0; sash < 2; ++sash)
    if (const TkvfFurnComp* comp = ComplementOf(sash))
      for (const TkvfFurnItem& it : comp->Items)
        total += LineCost(GetArticlePrice(it.FArticle, false, construction_->Pricing()),
                          MaterialQuantity(it.FCount, it.FLength));
  return total;
}

std::string TSetFurnController::SpecTotalText() const { return Money4(SpecTotal()); }

void TSetFurnController::AddLine(const TFurnLine& line) {
  // Manual lines always go to the first sash's complement; an empty article is ignored.
  TkvfFurnComp* comp = ComplementOf(0);
  if (!comp || line.article.empty()) return;
  // An item with equal article, length, side and comment takes the added count instead of a new
  // line.
  const int i = comp->FindEqualItem(line.article, {}, line.length, line.side, line.comment);
  if (i >= 0) {
    comp->Items[static_cast<size_t>(i)].FCount += line.count;
  } else {
    TkvfFurnItem item;
    item.FArticle = line.article;
    item.FCount = line.count;
    item.FLength = line.length;
    item.FComment = line.comment;
    item.FSideNo = line.side;
    comp->Items.push_back(std::move(item));
  }
  // Set so that Ok keeps this bill and only reprices it.
  noRecalc = true;
}

TFurnLine TSetFurnController::LineOf(const TSpecRow& row) const {
  const TkvfFurnComp* comp = row.separator ? nullptr : ComplementOf(row.sash);
  // A separator row or an index out of range gives a default TFurnLine.
  if (!comp || row.item < 0 || row.item >= static_cast<int>(comp->Items.size())) return {};
  const TkvfFurnItem& it = comp->Items[static_cast<size_t>(row.item)];
  return {it.FArticle, it.FCount, it.FLength, it.FComment, it.FSideNo};
}

void TSetFurnController::EditLine(const TSpecRow& row, const TFurnLine& line) {
  TkvfFurnComp* comp = row.separator ? nullptr : ComplementOf(row.sash);
  if (!comp || row.item < 0 || row.item >= static_cast<int>(comp->Items.size())) return;
  TkvfFurnItem& it = comp->Items[static_cast<size_t>(row.item)];
  it.FArticle = line.article;
  it.FCount = line.count;
  it.FLength = line.length;
  it.FComment = line.comment;
  it.FSideNo = line.side;
  noRecalc = true;
}

void TSetFurnController::DeleteLine(const TSpecRow& row) {
  TkvfFurnComp* comp = row.separator ? nullptr : ComplementOf(row.sash);
  if (!comp || row.item < 0 || row.item >= static_cast<int>(comp->Items.size())) return;
  // Later items shift down one place, so row indices taken from SpecRows are stale after a delete
  // until the rows are rebuilt.
  comp->Items.erase(comp->Items.begin() + row.item);
  noRecalc = true;
}

}  // namespace kvf
