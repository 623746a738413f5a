/*
 * Builds the fittings dialog's lists from catalog tables. ListConditions turns a list and its
 * context into conditions, ListFilter renders them as filter text, and RowsBeforeSides reads the
 * list's table under a TFilterScope holding that text. For the main complect, ListRows and
 * ListOffers then drop complects whose FrnSide rows refuse the sash's sides, as SidesOf reports
 * them. RefusedRows reads the slot's complects again and names the first condition each left-out
 * one fails. OfferedKeys and PropertyEntries keep their results only while the catalog
 * connection's generation stays the same and is not 0.
 */
#include "engine/fittings_lists.h"

#include <map>
#include <tuple>

#include <algorithm>

#include <fmt/format.h>

#include "catalog/dm.h"
#include "storage/filter.h"
#include "catalog/lookups.h"
#include "storage/database.h"
#include "storage/table.h"
#include "core/text_utils.h"
#include "engine/calc.h"
#include "engine/construction.h"

namespace kvf {
namespace {

// The texts keep the order given, which is the order the values appear in the filter.
std::vector<std::string> Numbers(std::initializer_list<int> values) {
  std::vector<std::string> texts;
  for (int v : values) texts.push_back(std::to_string(v));
  return texts;
}

// The system's own complects, those of its hundred and the common ones.
TListCondition CommonGroups(const TListContext& c) { return {"CommonGrp", Numbers({c.commonGrp, c.commonHundred, 0})}; }

TListCondition Groups(std::initializer_list<int> groups) { return {"Group", Numbers(groups)}; }

// Rows with Material 0 pass whatever the order's material is.
TListCondition MaterialCondition(const TListContext& c) { return {"Material", Numbers({c.material, 0})}; }

// Group 32 is offered to both windows and doors; 31, 33 and 34 only to doors, 30 only to windows.
TListCondition HandleGroups(const TListContext& c) { return c.door ? Groups({31, 33, 34, 32}) : Groups({30, 32}); }

// A chosen handle narrows the door locks: handle group 33 keeps lock groups 41, 43 and 42, handle
// group 34 keeps 41, 44 and 42. Any other handle group, or no handle, falls back to the door or
// window groups.
TListCondition LockGroups(const TListContext& c) {
  if (!c.handle.empty()) {
    const int handleGroup = GetComplectGroup(c.handle);
    if (handleGroup == 33) return Groups({41, 43, 42});
    if (handleGroup == 34) return Groups({41, 44, 42});
  }
  return c.door ? Groups({41, 43, 44, 42}) : Groups({40, 42});
}

// Only rows switched on in the catalog (Use=1) pass.
TListCondition Use() { return {"Use", {"1"}}; }

// Every group of a complect slot, for windows and doors: the candidates "Почему нет?" looks at.
std::vector<int> SlotGroups(TFurnList list) {
  // Groups are given for windows and doors alike, so RefusedRows also finds complects refused for
  // the other kind; a list with no slot gets none, and RefusedRows then returns nothing.
  switch (list) {
    case TFurnList::Complect: return {10, 11, 12};
    case TFurnList::Handle: return {30, 31, 32, 33, 34};
    case TFurnList::Hinge: return {20, 21, 22};
    case TFurnList::Lock: return {40, 41, 42, 43, 44};
    case TFurnList::Cylinder: return {45};
    case TFurnList::Drive: return {50};
    case TFurnList::Latch: return {46};
    default: return {};
  }
}

// What the complect's FrnSide rows are compared with.
std::vector<TSideFit> SidesOf(const TkvfFlugel& sash) {
  // One entry per side in side order, so entry i pairs side i with GetCornerAngle(i); straight
  // sides report radius 0.
  std::vector<TSideFit> sides;
  for (size_t i = 0; i < sash.FSides.size(); ++i) {
    const TkvfLine& line = sash.FSides[i];
    TSideFit fit;
    fit.chordLength = line.GetChordLength();
    fit.radius = line.IsArc() ? line.FRadius : 0;
    fit.cornerAngle = sash.GetCornerAngle(static_cast<int>(i));
    fit.halfCircle = line.IsHalfCircle();
    fit.segmentArc = line.IsSegmentArc();
    fit.elliptic = line.IsElliptic();
    sides.push_back(fit);
  }
  return sides;
}

// The words for a failed condition of a complect list.
std::string RefusalWords(const TListCondition& failed, TTable& t, const TListContext& c) {
  // The row's value of the failed field, used by the words that show a group or subgroup.
  const int64_t value = t.AsInteger(failed.field);
  if (failed.field == "CommonGrp") return "комплект другой системы фурнитуры";
  // The door or window mismatch is named before anything else: group 31 in a window's list gives
  // "только для дверей".
  if (failed.field == "Group") {
    static const std::vector<int> doorGroups = {11, 21, 31, 33, 34, 41, 43, 44};
    const bool forDoors = std::find(doorGroups.begin(), doorGroups.end(), value) != doorGroups.end();
    if (forDoors && !c.door) return "только для дверей";
    if (!forDoors && c.door) return "только для окон";
    if (value == 33 || value == 34) return fmt::format("не подходит к выбранной ручке (группа {})", value);
    return fmt::format("группа {} не для этого списка", value);
  }
  // A first context subgroup of 0 means a single sash, so the row belongs to a stulp pair.
  // Otherwise a row with subgroup 0 is single-sash only, and any other value belongs to the other
  // sash: with layout 0, sash 1 ({22, 23, 24}) refuses subgroup 11 as "подгруппа 11".
  if (failed.field == "SubGroup") {
    if (c.subGroups[0] == 0) return "только для штульповых створок";
    if (value == 0) return "только для одностворчатых створок";
    return fmt::format("для другой створки штульповой пары (подгруппа {})", value);
  }
  if (failed.field == "Use") return "отключен в каталоге";
  if (failed.field == "Material") return "для другого материала профиля";
  return fmt::format("{} = {}", failed.field, value);
}

// Compares as text; quotes written for the filter are stripped first, so the condition FurnSysID
// '1200' matches a row whose field reads 1200.
bool Satisfies(TTable& t, const TListCondition& condition) {
  const std::string value = t.AsString(condition.field);
  for (const std::string& v : condition.values) {
    const std::string plain = v.size() >= 2 && v.front() == '\'' && v.back() == '\'' ? v.substr(1, v.size() - 2) : v;
    if (value == plain) return true;
  }
  return false;
}

// The field a list shows.
const char* NameField(TFurnList list) { return list == TFurnList::Color ? "ColorName" : "Name"; }
// Profile systems are keyed by SchlSysID, every other list by ID.
const char* KeyField(TFurnList list) { return list == TFurnList::ProfSys ? "SchlSysID" : "ID"; }

}  // namespace

// commonHundred drops the last two digits: common group 1234 gives 1200. An empty system leaves
// both at 0, so CommonGroups then accepts only CommonGrp=0.
void SetContextSystem(TListContext& c, const std::string& furnSys) {
  c.furnSys = furnSys;
  c.commonGrp = furnSys.empty() ? 0 : GetSystemCommonGrp(furnSys, false);
  c.commonHundred = c.commonGrp / 100 * 100;
}

// Layout 0 (left main) gives sash 0 subgroup 11 and the other sash 22 to 24; layout 1 (right main)
// gives sash 1 subgroup 21 and the other 12 to 14; any other layout gives zeros.
std::array<int, 3> MainSubGroups(int sashLayout, int sash) {
  switch (sashLayout) {
    case 0: return sash == 0 ? std::array<int, 3>{11, 11, 11} : std::array<int, 3>{22, 23, 24};
    case 1: return sash == 1 ? std::array<int, 3>{21, 21, 21} : std::array<int, 3>{12, 13, 14};
    default: return {0, 0, 0};
  }
}

// The seven complect lists, which have no case of their own, all read FrnComp.
TTable& ListTable(TFurnList list) {
  TDM& dm = DM();
  switch (list) {
    case TFurnList::FurnSys: return dm.T_SysList;
    case TFurnList::ProfSys: return dm.T_SysProf;
    case TFurnList::Color: return dm.T_SysColor;
    case TFurnList::Falz: return dm.T_FalzList;
    case TFurnList::Dorn: return dm.T_DornList;
    case TFurnList::StulpType: return dm.T_StulpList;
    case TFurnList::OpenType: return dm.T_OpenList;
    default: return dm.T_FrnComp;
  }
}

// The condition order fixes the order in the filter text and the order RefusedRows tries them in,
// so it decides which failure gets named.
std::vector<TListCondition> ListConditions(TFurnList list, const TListContext& c) {
  switch (list) {
    case TFurnList::FurnSys: return {{"Group", {"1"}}, Use()};
    case TFurnList::ProfSys:
      if (c.furnSys.empty()) return {};
      // The fittings system's number is rounded down to its hundred and quoted: system 1234 gives
      // FurnSysID='1200'.
      return {{"FurnSysID", {fmt::format("'{}'", StrToIntOrZero(c.furnSys) / 100 * 100)}}};
    case TFurnList::Color: return {{"System", {QuotedFilterValue(c.furnSys)}}};
    case TFurnList::Complect:
      return {CommonGroups(c), Groups({c.door ? 11 : 10, 12}),
              {"SubGroup", Numbers({c.subGroups[0], c.subGroups[1], c.subGroups[2]})}, Use(), MaterialCondition(c)};
    case TFurnList::Handle: return {CommonGroups(c), HandleGroups(c), Use(), MaterialCondition(c)};
    case TFurnList::Hinge: return {CommonGroups(c), Groups({c.door ? 21 : 20, 22}), Use(), MaterialCondition(c)};
    case TFurnList::Lock: return {CommonGroups(c), LockGroups(c), Use(), MaterialCondition(c)};
    case TFurnList::Cylinder: return {CommonGroups(c), Groups({45}), Use(), MaterialCondition(c)};
    case TFurnList::Drive: return {CommonGroups(c), Groups({50}), Use(), MaterialCondition(c)};
    // Latches carry no material condition, so latches of any material are offered.
    case TFurnList::Latch: return {CommonGroups(c), Groups({46}), Use()};
    case TFurnList::Falz:
    case TFurnList::Dorn:
    case TFurnList::StulpType:
    case TFurnList::OpenType: return {};
  }
  return {};
}

// A window hinge list with common group 1234 and material 3 renders as "(CommonGrp=1234 or
// CommonGrp=1200 or CommonGrp=0) and (Group=20 or Group=22) and Use=1 and (Material=3 or
// Material=0)".
std::string ListFilter(TFurnList list, const TListContext& c) {
  std::string text;
  for (const TListCondition& condition : ListConditions(list, c)) {
    std::string part;
    for (const std::string& v : condition.values)
      part += (part.empty() ? "" : " or ") + condition.field + "=" + v;
    if (condition.values.size() > 1) part = "(" + part + ")";
    text += (text.empty() ? "" : " and ") + part;
  }
  return text;
}

namespace {

// The rows of the list before the complects are held to the sash's sides.
std::vector<TListRow> RowsBeforeSides(TFurnList list, const TListContext& c) {
  std::vector<TListRow> rows;
  // Without this early return, the empty ProfSys filter would read every profile system
  // unfiltered.
  if (list == TFurnList::ProfSys && c.furnSys.empty()) return rows;  // nothing before a system is chosen
  TTable& table = ListTable(list);
  auto read = [&] {
    for (table.First(); !table.Eof(); table.Next())
      rows.push_back({table.AsString(KeyField(list)), table.AsString(NameField(list))});
  };
  const std::string filter = ListFilter(list, c);
  // The parameter lists have no filter text, so they are read under their table's own fixed
  // filter, which is left in place.
  if (filter.empty()) {
    read();
    return rows;
  }
  TFilterScope scope(table, filter);
  read();
  return rows;
}

// The keys a list offers before the sides are checked. An ERP's request asks
// the same lists for every position of one system: they are kept per list and
// context (its filter is made of them) and the table's own filter, for as long
// as the catalog file is seen unchanged (the list tables are not edited in the
// program).
const std::vector<std::string>& OfferedKeys(TFurnList list, const TListContext& c) {
  using TKey = std::tuple<TFurnList, TListContext, std::string>;
  // The generation the kept keys belong to; any other generation empties the map first.
  struct TKept {
    uint64_t generation = 0;  // of the catalog's connection; none kept at 0
    std::map<TKey, std::vector<std::string>> keys;
  };
  // Each thread keeps its own store.
  static thread_local TKept kept;
  TTable& table = ListTable(list);
  // No database, or an editable table, gives generation 0: the store is then reset on every call,
  // so nothing is reused.
  const uint64_t generation = table.Database() && !table.Editable() ? table.Database()->Generation() : 0;
  if (generation == 0 || generation != kept.generation) kept = {generation, {}};
  // The table's current filter is part of the key, so a read under another outer filter is kept
  // apart. try_emplace inserts an empty vector first, and a failed read erases it again so a later
  // call reads anew instead of finding an empty list.
  const auto [it, added] = kept.keys.try_emplace(TKey{list, c, table.Filtered() ? table.Filter() : std::string()});
  if (added) {
    try {
      for (TListRow& row : RowsBeforeSides(list, c)) it->second.push_back(std::move(row.id));
    } catch (...) {
      kept.keys.erase(it);
      throw;
    }
  }
  // The reference stays valid until a call that resets the store.
  return it->second;
}

}  // namespace

std::vector<TListRow> ListRows(TFurnList list, const TListContext& c, const TkvfFlugel* sash) {
  std::vector<TListRow> rows = RowsBeforeSides(list, c);
  if (list == TFurnList::Complect) {  // each check filters FrnSide, never FrnComp: safe after the scope
    if (!sash) return {};
    const std::vector<TSideFit> sides = SidesOf(*sash);
    std::erase_if(rows, [&](const TListRow& r) { return !ComplectFitsSides(&sides, r.id); });
  }
  return rows;
}

// The kept keys are checked first; only the main complect also checks the sides, for this one id,
// and the sash matters for no other list.
bool ListOffers(TFurnList list, const TListContext& c, const TkvfFlugel* sash, const std::string& id) {
  const std::vector<std::string>& keys = OfferedKeys(list, c);
  if (std::find(keys.begin(), keys.end(), id) == keys.end()) return false;
  return list != TFurnList::Complect || ComplectFitsSash(sash, id);
}

bool ComplectFitsSash(const TkvfFlugel* sash, const std::string& id) {
  if (!sash) return false;
  const std::vector<TSideFit> sides = SidesOf(*sash);
  return ComplectFitsSides(&sides, id);
}

// Collects, for each element of the complects' FrnSet lines that FrnItem marks HasDornMass 1, the
// dorn-mass ranges of its articles. Elements already seen, elements missing from FrnItem and
// elements with no article holding both bounds are skipped. Each Dorn row is then reported at most
// once, with the first element whose ranges miss its mass.
std::vector<std::pair<std::string, std::string>> UnservedDornValues(const std::vector<std::string>& complects) {
  TDM& dm = DM();
  // The elements of the complects that are picked by dorn mass, with their articles' ranges.
  std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> elements;
  for (const std::string& complect : complects) {
    if (complect.empty()) continue;
    std::vector<std::string> items;
    {
      // The items are copied out and this scope closed before T_FrnItem and T_FrnArt are searched.
      TFilterScope lines(dm.T_FrnSet, "ID=" + QuotedFilterValue(complect));
      for (dm.T_FrnSet.First(); !dm.T_FrnSet.Eof(); dm.T_FrnSet.Next()) items.push_back(dm.T_FrnSet.AsString("Item"));
    }
    for (const std::string& item : items) {
      if (std::any_of(elements.begin(), elements.end(), [&](const auto& e) { return e.first == item; })) continue;
      if (!dm.T_FrnItem.Locate({"ID"}, {item}) || dm.T_FrnItem.AsInteger("HasDornMass") != 1) continue;
      std::vector<std::pair<double, double>> ranges;
      TFilterScope rows(dm.T_FrnArt, "ID=" + QuotedFilterValue(item));
      for (dm.T_FrnArt.First(); !dm.T_FrnArt.Eof(); dm.T_FrnArt.Next())
        if (!dm.T_FrnArt.IsNull("DornMassMin") && !dm.T_FrnArt.IsNull("DornMassMax"))
          ranges.emplace_back(dm.T_FrnArt.AsFloat("DornMassMin"), dm.T_FrnArt.AsFloat("DornMassMax"));
      if (!ranges.empty()) elements.emplace_back(item, std::move(ranges));
    }
  }
  std::vector<std::pair<std::string, std::string>> unserved;
  TTable& dorn = dm.T_DornList;
  for (dorn.First(); !dorn.Eof(); dorn.Next()) {
    // Rounding to two decimals decides the edge cases: a mass of 24.996 becomes 25.00 and so falls
    // inside a range of 25 to 40.
    const double mass = std::stod(FormatFixed(dorn.AsFloat("DornMass"), 2));  // as the pick compares it
    for (const auto& [item, ranges] : elements)
      if (std::none_of(ranges.begin(), ranges.end(), [mass](const auto& r) { return r.first <= mass && mass <= r.second; })) {
        unserved.emplace_back(dorn.AsString("ID"), item);
        break;
      }
  }
  return unserved;
}

// Offered ids come from ListRows, so the side check already counts for the main complect. The
// scope holds only the system and the slot's window and door groups, and each row in it that is
// not offered is refused.
std::vector<TRefusedRow> RefusedRows(TFurnList list, const TListContext& c, const TkvfFlugel* sash) {
  std::vector<TRefusedRow> refused;
  const std::vector<int> groups = SlotGroups(list);
  if (groups.empty() || c.furnSys.empty()) return refused;
  std::vector<std::string> offered;
  for (const TListRow& r : ListRows(list, c, sash)) offered.push_back(r.id);
  const std::vector<TListCondition> conditions = ListConditions(list, c);
  TListCondition slot{"Group", {}};
  for (int g : groups) slot.values.push_back(std::to_string(g));
  std::string scope;
  // The scope text is built like ListFilter, except that every condition is bracketed.
  for (const TListCondition& condition : {CommonGroups(c), slot}) {
    std::string part;
    for (const std::string& v : condition.values) part += (part.empty() ? "" : " or ") + condition.field + "=" + v;
    scope += (scope.empty() ? "(" : " and (") + part + ")";
  }
  std::vector<std::pair<std::string, std::string>> candidates;  // id, reason ("" for the side check below)
  {
    TTable& t = ListTable(list);
    TFilterScope filter(t, scope);
    for (t.First(); !t.Eof(); t.Next()) {
      const std::string id = t.AsString("ID");
      if (std::find(offered.begin(), offered.end(), id) != offered.end()) continue;
      std::string reason;
      for (const TListCondition& condition : conditions)
        if (!Satisfies(t, condition)) {
          reason = RefusalWords(condition, t, c);
          break;
        }
      // A row that fails no condition gets an empty reason here: it passed the filter, so only the
      // side check left it out.
      refused.push_back({id, t.AsString("Name"), reason});
    }
  }
  // What the filter lets through and the sash refuses: the main complect's sides.
  for (TRefusedRow& r : refused) {
    if (!r.reason.empty()) continue;
    // The sides check gives the words when it finds a problem; otherwise the general words stand,
    // and without a sash the reason is "нет створки".
    r.reason = sash ? ComplectSidesProblem(SidesOf(*sash), r.id).value_or("не подходит к створке") : "нет створки";
  }
  return refused;
}

const char* PropertySectionCaption(int section) {
  static const char* const captions[kPropertySections] = {
      "Свойства комплекта", "Свойства ручки", "Свойства петель", "Свойства замка",
      "Свойства цилиндра", "Свойства доводчика", "Свойства шпингалетов"};
  // A section outside 0..6 gives an empty caption.
  return section >= 0 && section < kPropertySections ? captions[section] : "";
}

std::vector<TPropertyEntry> PropertyEntries(int propKey) {
  std::vector<TPropertyEntry> entries;
  // PropKey 0 is never queried or kept.
  if (propKey == 0) return entries;
  // Asked for every sash of every position: the entries of a key are kept
  // while the catalog file stays as it was.
  TCatalogReadScope catalogRead;  // sees whether it changed
  // A store shared by every caller. It is emptied whenever the generation changes, and a
  // generation of 0 neither uses nor fills it.
  static std::map<int, std::vector<TPropertyEntry>> kept;
  static uint64_t keptGeneration = 0;
  const uint64_t generation = DM().DB_Catalog() ? DM().DB_Catalog()->Generation() : 0;
  if (generation != keptGeneration) {
    kept.clear();
    keptGeneration = generation;
  }
  if (generation != 0) {
    if (const auto it = kept.find(propKey); it != kept.end()) return it->second;
  }
  TQuery query("PropQuery");
  // The IN list holds propKey and six zeros, so rows with PropKey 0 join every key's entries.
  query.SQL = {"select T1.\"ID\", T1.\"GroupName\", T1.\"ValueName\", T.\"Default\", T.\"PropKey\"",
               "from \":KMDB_Catalog:FrnProp.DB\" T, \":KMDB_Catalog:SysProp.DB\" T1",
               "where",
               "T.\"ID\" = T1.\"ID\"",
               "and",
               fmt::format("T.\"PropKey\" IN ({}, {}, {}, {}, {}, {}, {})", propKey, 0, 0, 0, 0, 0, 0)};
  query.Open(DM().Aliases());
  bool defaultShown = false;
  for (query.First(); !query.Eof(); query.Next()) {
    // Rows are grouped by ID with the last digit dropped (1203 goes to base 1200). A new entry
    // starts whenever consecutive rows differ in base, so the grouping depends on the result
    // order.
    const int base = static_cast<int>(query.AsInteger("ID")) / 10 * 10;
    if (entries.empty() || entries.back().base != base) {
      entries.push_back({base, query.AsString("GroupName"), {}, {}});
      defaultShown = false;
    }
    TPropertyEntry& e = entries.back();
    const std::string value = query.AsString("ValueName");
    e.values.push_back(value);
    // The first value is shown until a row with Default 1 appears; only the first such row per
    // entry counts.
    if (e.values.size() == 1) e.shown = value;
    if (!defaultShown && query.AsInteger("Default") == 1) {
      e.shown = value;
      defaultShown = true;
    }
  }
  // A copy of the entries is kept, and only for a nonzero generation.
  if (generation != 0) kept[propKey] = entries;
  return entries;
}

std::optional<int> PropertyValueId(int base, const std::string& value) {
  TTable& prop = DM().T_SysProp;
  // The search spans a thousand IDs from base: base 1200 covers 1200 to 2199. The first matching
  // row in table order is returned.
  TFilterScope scope(prop, fmt::format("(ID >={} and ID < {} and ValueName={})", base, base + 1000,
                                       QuotedFilterValue(value)));
  prop.First();
  if (prop.Eof()) return std::nullopt;
  return static_cast<int>(prop.AsInteger("ID"));
}

}  // namespace kvf
