/*
 * Builds the fixed group trees of the complect and article pickers and drives a picker's table. It
 * turns a chosen node into filter text, applies that filter, picks the index that orders by a
 * column, and searches incrementally. TTableStateKeeper takes the table's filter, filtered flag
 * and index when constructed and restores them when destroyed, so a picker can change them freely
 * within its scope.
 */
#include "catalog/pick_logic.h"

#include <fmt/format.h>

#include "storage/table.h"
#include "core/error.h"
#include "core/cp1251.h"

namespace kvf {

const TGroupNode& ComplectGroupTree() {
  // Built once, on the first call. The root has no group, so its filter is empty and shows every
  // complect.
  static const TGroupNode tree = [] {
    TGroupNode root{"Все комплекты", std::nullopt, {}};
    const std::pair<const char*, int> groups[] = {
        {"Комплект оконный", 10}, {"Комплект дверной", 11},  {"Комплект универсальный", 12},
        {"Петля оконная", 20},    {"Петля дверная", 21},     {"Петля универсальная", 22},
        {"Ручка оконная", 30},    {"Ручка дверная", 31},     {"Ручка универсальная", 32},
        {"Замок оконный", 40},    {"Замок дверной", 41},     {"Замок универсальный", 42},
        {"Цилиндр", 43},          {"Доводчик", 50},          {"Фрамужный механизм", 60},
        {"Прочее", 70}};
    for (const auto& [text, group] : groups) root.children.push_back({text, group, {}});
    return root;
  }();
  return tree;
}

const std::vector<TGroupNode>& ArticleGroupTree() {
  // Neither root node has children below its groups. "Фурнитура" has no group, so choosing it
  // clears the filter, while "Прочие материалы" filters on group 1000.
  static const std::vector<TGroupNode> tree = [] {
    TGroupNode fittings{"Фурнитура", std::nullopt, {}};
    const std::pair<const char*, int> groups[] = {
        {"Замок со средним ПР", 201}, {"Замок с фиксированным ПР", 202}, {"Пов. замок со средним ПР", 203},
        {"Пов. замок с фиксированным ПР", 204}, {"Механизм штульповый", 205},
        {"Удлинитель / Промежуточная передача", 207}, {"Концевой запор", 206}, {"Шпингалет", 208},
        {"Угловой переключатель", 209}, {"Ножницы", 210}, {"Средний запор", 211}, {"Средний прижим", 212},
        {"Петля оконная", 213}, {"Декоративная накладка", 214}, {"Ответная планка", 215}, {"Подкладка", 216},
        {"Защелка балконная", 217}, {"Блокиратор", 218}, {"Подъемник створки", 219}, {"Прочий аксессуар", 220},
        {"Ручки оконная", 221}, {"Замок дверной", 222}, {"Петля дверная", 223}, {"Ручка дверная", 224},
        {"Доводчик дверной", 225}, {"Аксессуар дверной", 226}};
    for (const auto& [text, group] : groups) fittings.children.push_back({text, group, {}});
    return std::vector<TGroupNode>{fittings, {"Прочие материалы", 1000, {}}};
  }();
  return tree;
}

std::string ComplectNodeFilter(const TGroupNode& node) {
  return node.group ? fmt::format("Group={}", *node.group) : std::string();
}

std::string ArticleNodeFilter(const TGroupNode& node) {
  if (!node.group) return {};
  // Example: a node with group 200 and children gives "Group >= 200 and Group < 300".
  if (!node.children.empty()) return fmt::format("Group >= {} and Group < {}", *node.group, *node.group + 100);
  return fmt::format("Group={}", *node.group);
}

std::string ArticleFilterLabel(const TGroupNode& node) { return node.group ? node.text : "Отключен"; }

void ApplyNodeFilter(TTable& table, const std::string& filter) {
  // On any exception the controls are enabled again before rethrowing, so a failed filter never
  // leaves them disabled.
  table.DisableControls();
  try {
    // Filtering is switched off before the text changes, and an empty filter leaves it off.
    table.SetFiltered(false);
    table.SetFilter(filter);
    table.SetFiltered(!filter.empty());
  } catch (...) {
    table.EnableControls();
    throw;
  }
  table.EnableControls();
}

// A single-field primary key on the column selects the empty index name. Otherwise the first
// single-field index on it is used; names compare without case. Any other column throws, wrapped
// in the picker's message.
void SortByField(TTable& table, const std::string& field) {
  const TTableDef& def = table.Def();
  try {
    if (def.primaryKey.size() == 1 && SameTextI(def.primaryKey[0], field)) {
      table.SetIndexName({});
      return;
    }
    for (const TIndexDef& ix : def.indexes)
      if (ix.fields.size() == 1 && SameTextI(ix.fields[0], field)) {
        table.SetIndexName(ix.name);
        return;
      }
    throw EKvfError(fmt::format("Поле {} таблицы [{}] не входит ни в один индекс", field, def.fileName));
  } catch (const EKvfError& e) {
    throw EKvfError(fmt::format("Не могу установить индекс по данному полю [{}]!", e.what()));
  }
}

// Returns the primary key for the empty index name, the index's fields otherwise, and nothing when
// the name is not in the definition.
std::vector<std::string> OrderingFields(const TTable& table) {
  if (table.IndexName().empty()) return table.Def().primaryKey;
  const TIndexDef* ix = table.Def().FindIndex(table.IndexName());
  return ix ? ix->fields : std::vector<std::string>{};
}

bool SearchIncrementally(TTable& table, const std::string& field, const std::string& text) {
  // Empty text returns false without moving the current row.
  if (text.empty()) return false;
  return table.Locate({field}, {text}, true, true);
}

TTableStateKeeper::TTableStateKeeper(TTable& table)
    : table_(table), filter_(table.Filter()), filtered_(table.Filtered()), index_(table.IndexName()) {}

// Restores in the same order as ApplyNodeFilter: filtering off, then the text, then the flag, then
// the index. EnableControls sits outside the try, so it runs even when restoring fails.
TTableStateKeeper::~TTableStateKeeper() {
  try {
    table_.DisableControls();
    table_.SetFiltered(false);
    table_.SetFilter(filter_);
    table_.SetFiltered(filtered_);
    table_.SetIndexName(index_);
  } catch (...) {  // a destructor must not throw; the state was valid when taken
  }
  table_.EnableControls();
}

}  // namespace kvf
