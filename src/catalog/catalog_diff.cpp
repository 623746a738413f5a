/*
 * Compares the catalog databases of two folders table by table and returns one TCatalogChange per
 * added, removed or changed object. For each catalog table, ReadRows loads both files into maps
 * from key text to sorted rows, using the same key and field lists for both sides. DiffCatalogs
 * then walks the old map for removals and changes, and the new map for additions. Only stored,
 * non-AutoInc fields that both files have are compared, so a field present on one side only never
 * shows as a change.
 */
#include "catalog/catalog_diff.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "storage/database.h"
#include "storage/schema.h"
#include "storage/value.h"
#include "core/cp1251.h"
#include "core/error.h"

namespace kvf {
namespace {

using TRow = std::vector<std::string>;
using TRows = std::map<std::string, std::vector<TRow>>;  // key text -> rows of the compared fields

// Throws EKvfError when the folder has no catalog file, so both folders must have one before any
// table is compared.
std::unique_ptr<TDatabase> OpenCatalogFile(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / DatabaseFileOfAlias("KMDB_Catalog");
  if (!std::filesystem::exists(file)) throw EKvfError(fmt::format("Каталог фурнитуры не найден: {}", file.string()));
  return std::make_unique<TDatabase>(file, false, true);
}

bool HasColumn(const std::vector<std::string>& columns, const std::string& name) {
  return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return SameTextI(c, name); });
}

// A table missing from this file yields an empty map, so its rows all show as added or removed.
// Key values are joined with ' / ' into the map key, and each list is sorted so equal sets of rows
// compare equal whatever their stored order.
TRows ReadRows(TDatabase& db, const TTableDef& def, const std::vector<std::string>& key,
               const std::vector<std::string>& fields) {
  TRows rows;
  if (!db.TableExists(def.sqlName)) return rows;
  std::string select;
  for (const std::string& f : key) select += (select.empty() ? "" : ", ") + QuoteIdent(f);
  for (const std::string& f : fields) select += (select.empty() ? "" : ", ") + QuoteIdent(f);
  auto s = db.Prepare(fmt::format("SELECT {} FROM {}", select, QuoteIdent(def.sqlName)));
  while (s.Step()) {
    std::string keyText;
    for (size_t i = 0; i < key.size(); ++i) keyText += (i ? " / " : "") + ValueAsString(s.Column(static_cast<int>(i)));
    TRow row;
    for (size_t i = 0; i < fields.size(); ++i) row.push_back(ValueAsString(s.Column(static_cast<int>(key.size() + i))));
    rows[keyText].push_back(std::move(row));
  }
  for (auto& [k, list] : rows) std::sort(list.begin(), list.end());
  return rows;
}

}  // namespace

std::vector<TCatalogChange> DiffCatalogs(const std::filesystem::path& oldDir, const std::filesystem::path& newDir) {
  const auto oldDb = OpenCatalogFile(oldDir), newDb = OpenCatalogFile(newDir);
  std::vector<TCatalogChange> changes;
  for (const TTableDef& def : AllTableDefs()) {
    if (def.alias != "KMDB_Catalog") continue;
    const std::vector<std::string> oldColumns = oldDb->TableExists(def.sqlName) ? oldDb->TableColumns(def.sqlName)
                                                                                : std::vector<std::string>{},
                                    newColumns = newDb->TableExists(def.sqlName) ? newDb->TableColumns(def.sqlName)
                                                                                 : std::vector<std::string>{};
    // The key without running numbers; the compared fields are the stored ones both catalogs have.
    std::vector<std::string> key, fields;
    for (const std::string& k : def.primaryKey) {
      const TFieldDef* f = def.FindStored(k);
      // Key parts that are AutoInc, or that have no stored definition, are dropped from the key.
      if (f && f->type != TFieldType::AutoInc) key.push_back(f->name);
    }
    for (const TFieldDef& f : def.stored) {
      if (f.type == TFieldType::AutoInc || !HasColumn(oldColumns, f.name) || !HasColumn(newColumns, f.name)) continue;
      // Key fields are matched on rather than compared, so they stay out of fields.
      if (std::find(key.begin(), key.end(), f.name) == key.end()) fields.push_back(f.name);
    }
    if (key.empty()) key = fields, fields.clear();  // no key: a row is its values
    const TRows before = ReadRows(*oldDb, def, key, fields), after = ReadRows(*newDb, def, key, fields);
    auto add = [&](const std::string& object, const char* change, std::string field = {}, std::string was = {},
                   std::string now = {}) {
      changes.push_back({def.fileName, object, change, std::move(field), std::move(was), std::move(now)});
    };
    for (const auto& [object, rows] : before) {
      const auto it = after.find(object);
      if (it == after.end()) {
        add(object, "удален");
        continue;
      }
      const std::vector<TRow>& now = it->second;
      // Equal sorted lists mean no change, even if the rows are stored in a different order.
      if (rows == now) continue;
      // A different number of rows under one key is reported as a single row-count change, without
      // field details.
      if (rows.size() != now.size()) {
        add(object, "изменен", "строк", std::to_string(rows.size()), std::to_string(now.size()));
        continue;
      }
      // With equal counts, rows are paired by sorted position. One changed value can move a row in
      // the order and so show as changes in several pairs.
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t f = 0; f < fields.size(); ++f)
          if (rows[r][f] != now[r][f]) add(object, "изменен", fields[f], rows[r][f], now[r][f]);
    }
    for (const auto& [object, rows] : after)
      if (!before.count(object)) add(object, "добавлен");
  }
  return changes;
}

}  // namespace kvf
