#pragma once
// What the lists of the fittings dialog offer: every list is a filter on the
// shared catalog table object, set while the list is read and removed again
// (also on failure). The filter texts are those the catalog maintainers know
// from the catalog tools, so they are built here exactly and tested as texts.
// The main complect list in addition keeps only complects whose side rows
// accept the sash (ComplectFitsSash). Also: the property sections of a
// complect and the identifiers of their values.
#include <array>
#include <compare>
#include <optional>
#include <string>
#include <vector>

namespace kvf {

class TTable;
class TkvfFlugel;

enum class TFurnList {
  FurnSys, ProfSys, Color,                                  // the construction
  Complect, Handle, Hinge, Lock, Cylinder, Drive, Latch,    // the sash's complects
  Falz, Dorn, StulpType, OpenType,                          // the installation parameters
};

// The context the filters are made from.
struct TListContext {
  std::string furnSys;   // the chosen fittings system (SysList.ID)
  int commonGrp = 0;     // GetSystemCommonGrp(furnSys)
  int commonHundred = 0; // commonGrp div 100 x 100
  bool door = false;     // the construction's FObjectType is not 0
  int material = 0;      // the order's FMaterial
  std::array<int, 3> subGroups{0, 0, 0};  // of the main complect
  std::string handle;    // the chosen handle complect (for the lock list)
  auto operator<=>(const TListContext&) const = default;
};

// The context of a fittings system: commonGrp and commonHundred (a system
// missing from SysList raises "В БД отсутствуют данные для системы [..]!").
void SetContextSystem(TListContext& context, const std::string& furnSys);

// The subgroups of the main complect by the construction's FSashLayout and the
// sash being edited (0 the left or only sash, 1 the right one).
std::array<int, 3> MainSubGroups(int sashLayout, int sash);

// The table object a list is read from.
TTable& ListTable(TFurnList list);

// One condition of a list's filter as data: the field takes one of the
// values (written as the filter writes them: 12, '1200'). Rendered one value
// as "Field=value", several as "(Field=a or Field=b)", joined by " and ".
struct TListCondition {
  std::string field;
  std::vector<std::string> values;
};
std::vector<TListCondition> ListConditions(TFurnList list, const TListContext& context);

// The dorn masses of the Dorn list (its ParamList IDs) for which some element
// of the complects, picked by dorn mass, has no article: ID -> that element.
std::vector<std::pair<std::string, std::string>> UnservedDornValues(const std::vector<std::string>& complects);

// A complect of the system the list does not offer, with the first condition it fails in words.
struct TRefusedRow {
  std::string id, name, reason;
};
// For the complect lists (Complect ... Latch): the system's complects of the
// slot's groups, for windows and doors, that the list leaves out, each with
// its reason ("только для дверей", "отключен в каталоге", "сторона 2: длина
// 300 мм, у комплекта от 350 мм"); empty for the other lists.
std::vector<TRefusedRow> RefusedRows(TFurnList list, const TListContext& context, const TkvfFlugel* sash);
// The exact filter text of a list; empty for the four parameter lists, whose
// table objects carry fixed filters of their own.
std::string ListFilter(TFurnList list, const TListContext& context);

struct TListRow {
  std::string id;    // the value stored (SysList.ID, FrnComp.ID, ParamList.ID as text, ...)
  std::string name;  // what the list shows
  bool operator==(const TListRow&) const = default;
};
// The rows a list offers, in table order. For the main complect only those
// that fit `sash` (none without a sash). An error while filtering leaves the
// table unfiltered and reaches the caller.
std::vector<TListRow> ListRows(TFurnList list, const TListContext& context, const TkvfFlugel* sash = nullptr);
// Whether the list offers `id`: the same answer as looking for it in ListRows,
// with the sides checked of that one complect only.
bool ListOffers(TFurnList list, const TListContext& context, const TkvfFlugel* sash, const std::string& id);

// Whether the complect's FrnSide rows accept every side of the sash; false
// without a sash.
bool ComplectFitsSash(const TkvfFlugel* sash, const std::string& id);

// The property sections of the properties panel, by section number 0..6:
// main complect, handle, hinges, lock, cylinder, closer, latches.
inline constexpr int kPropertySections = 7;
const char* PropertySectionCaption(int section);  // "Свойства комплекта", ...

// One property of a section: its caption, its values and the value shown.
struct TPropertyEntry {
  int base = 0;          // ID div 10 x 10 of its rows
  std::string caption;   // SysProp.GroupName
  std::vector<std::string> values;  // SysProp.ValueName in result order
  std::string shown;     // the value with Default = 1, else the first
};
// The properties of a complect's PropKey, by the catalog's local SQL over
// FrnProp and SysProp; empty for PropKey 0.
std::vector<TPropertyEntry> PropertyEntries(int propKey);
// The SysProp identifier of a shown value: the first row of "(ID >=base and
// ID < base + 1000 and ValueName='value')"; nullopt when there is none.
std::optional<int> PropertyValueId(int base, const std::string& value);

}  // namespace kvf
