#include "engine/fittings_lists.h"

#include <fmt/format.h>

#include "catalog/dm.h"
#include "catalog/filter.h"
#include "catalog/lookups.h"
#include "core/text_utils.h"
#include "engine/construction.h"

namespace kvf {
namespace {

// "(CommonGrp=%d or CommonGrp=%d or CommonGrp=%d)": the system's own complects,
// those of its hundred and the common ones.
std::string CommonGroups(const TListContext& c) {
  return fmt::format("(CommonGrp={} or CommonGrp={} or CommonGrp={})", c.commonGrp, c.commonHundred, 0);
}

std::string Groups(std::initializer_list<int> groups) {
  std::string text;
  for (int g : groups) text += fmt::format("{}Group={}", text.empty() ? "(" : " or ", g);
  return text + ")";
}

std::string MaterialCondition(const TListContext& c) {
  return fmt::format("(Material={} or Material={})", c.material, 0);
}

std::string HandleGroups(const TListContext& c) {
  return c.door ? Groups({31, 33, 34, 32}) : Groups({30, 32});
}

std::string LockGroups(const TListContext& c) {
  if (!c.handle.empty()) {
    const int handleGroup = GetComplectGroup(c.handle);
    if (handleGroup == 33) return Groups({41, 43, 42});
    if (handleGroup == 34) return Groups({41, 44, 42});
  }
  return c.door ? Groups({41, 43, 44, 42}) : Groups({40, 42});
}

// The field a list shows.
const char* NameField(TFurnList list) { return list == TFurnList::Color ? "ColorName" : "Name"; }
const char* KeyField(TFurnList list) { return list == TFurnList::ProfSys ? "SchlSysID" : "ID"; }

}  // namespace

void SetContextSystem(TListContext& c, const std::string& furnSys) {
  c.furnSys = furnSys;
  c.commonGrp = furnSys.empty() ? 0 : GetSystemCommonGrp(furnSys, false);
  c.commonHundred = c.commonGrp / 100 * 100;
}

std::array<int, 3> MainSubGroups(int sashLayout, int sash) {
  switch (sashLayout) {
    case 0: return sash == 0 ? std::array<int, 3>{11, 11, 11} : std::array<int, 3>{22, 23, 24};
    case 1: return sash == 1 ? std::array<int, 3>{21, 21, 21} : std::array<int, 3>{12, 13, 14};
    default: return {0, 0, 0};
  }
}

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

std::string ListFilter(TFurnList list, const TListContext& c) {
  const std::string common = CommonGroups(c);
  const std::string material = MaterialCondition(c);
  switch (list) {
    case TFurnList::FurnSys: return fmt::format("Group={} and Use={}", 1, 1);
    case TFurnList::ProfSys:
      if (c.furnSys.empty()) return {};
      return fmt::format("FurnSysID='{}'", StrToIntOrZero(c.furnSys) / 100 * 100);
    case TFurnList::Color: return "System=" + QuotedFilterValue(c.furnSys);
    case TFurnList::Complect:
      return fmt::format("{} and {} and (SubGroup={} or SubGroup={} or SubGroup={}) and Use={} and {}", common,
                         Groups({c.door ? 11 : 10, 12}), c.subGroups[0], c.subGroups[1], c.subGroups[2], 1, material);
    case TFurnList::Handle: return fmt::format("{} and {} and Use={} and {}", common, HandleGroups(c), 1, material);
    case TFurnList::Hinge:
      return fmt::format("{} and {} and Use={} and {}", common, Groups({c.door ? 21 : 20, 22}), 1, material);
    case TFurnList::Lock: return fmt::format("{} and {} and Use={} and {}", common, LockGroups(c), 1, material);
    case TFurnList::Cylinder: return fmt::format("{} and Group={} and Use={} and {}", common, 45, 1, material);
    case TFurnList::Drive: return fmt::format("{} and Group={} and Use={} and {}", common, 50, 1, material);
    case TFurnList::Latch: return fmt::format("{} and Group={} and Use={}", common, 46, 1);
    case TFurnList::Falz:
    case TFurnList::Dorn:
    case TFurnList::StulpType:
    case TFurnList::OpenType: return {};
  }
  return {};
}

std::vector<TListRow> ListRows(TFurnList list, const TListContext& c, const TkvfFlugel* sash) {
  std::vector<TListRow> rows;
  if (list == TFurnList::ProfSys && c.furnSys.empty()) return rows;  // nothing before a system is chosen
  TTable& table = ListTable(list);
  auto read = [&] {
    for (table.First(); !table.Eof(); table.Next())
      rows.push_back({table.AsString(KeyField(list)), table.AsString(NameField(list))});
  };
  const std::string filter = ListFilter(list, c);
  if (filter.empty()) {
    read();
    return rows;
  }
  {
    TFilterScope scope(table, filter);
    read();
  }
  if (list == TFurnList::Complect)  // each check filters FrnSide, never FrnComp: safe after the scope
    std::erase_if(rows, [sash](const TListRow& r) { return !ComplectFitsSash(sash, r.id); });
  return rows;
}

bool ComplectFitsSash(const TkvfFlugel* sash, const std::string& id) {
  if (!sash) return false;
  std::vector<TSideFit> sides;
  for (size_t i = 0; i < sash->FSides.size(); ++i) {
    const TkvfLine& line = sash->FSides[i];
    TSideFit fit;
    fit.chordLength = line.GetChordLength();
    fit.radius = line.IsArc() ? line.FRadius : 0;
    fit.cornerAngle = sash->GetCornerAngle(static_cast<int>(i));
    fit.halfCircle = line.IsHalfCircle();
    fit.segmentArc = line.IsSegmentArc();
    fit.elliptic = line.IsElliptic();
    sides.push_back(fit);
  }
  return ComplectFitsSides(&sides, id);
}

const char* PropertySectionCaption(int section) {
  static const char* const captions[kPropertySections] = {
      "Свойства комплекта", "Свойства ручки", "Свойства петель", "Свойства замка",
      "Свойства цилиндра", "Свойства доводчика", "Свойства шпингалетов"};
  return section >= 0 && section < kPropertySections ? captions[section] : "";
}

std::vector<TPropertyEntry> PropertyEntries(int propKey) {
  std::vector<TPropertyEntry> entries;
  if (propKey == 0) return entries;
  TQuery query("PropQuery");
  query.SQL = {"select T1.\"ID\", T1.\"GroupName\", T1.\"ValueName\", T.\"Default\", T.\"PropKey\"",
               "from \":KMDB_Catalog:FrnProp.DB\" T, \":KMDB_Catalog:SysProp.DB\" T1",
               "where",
               "T.\"ID\" = T1.\"ID\"",
               "and",
               fmt::format("T.\"PropKey\" IN ({}, {}, {}, {}, {}, {}, {})", propKey, 0, 0, 0, 0, 0, 0)};
  query.Open(DM().Aliases());
  bool defaultShown = false;
  for (query.First(); !query.Eof(); query.Next()) {
    const int base = static_cast<int>(query.AsInteger("ID")) / 10 * 10;
    if (entries.empty() || entries.back().base != base) {
      entries.push_back({base, query.AsString("GroupName"), {}, {}});
      defaultShown = false;
    }
    TPropertyEntry& e = entries.back();
    const std::string value = query.AsString("ValueName");
    e.values.push_back(value);
    if (e.values.size() == 1) e.shown = value;
    if (!defaultShown && query.AsInteger("Default") == 1) {
      e.shown = value;
      defaultShown = true;
    }
  }
  return entries;
}

std::optional<int> PropertyValueId(int base, const std::string& value) {
  TTable& prop = DM().T_SysProp;
  TFilterScope scope(prop, fmt::format("(ID >={} and ID < {} and ValueName={})", base, base + 1000,
                                       QuotedFilterValue(value)));
  prop.First();
  if (prop.Eof()) return std::nullopt;
  return static_cast<int>(prop.AsInteger("ID"));
}

}  // namespace kvf
