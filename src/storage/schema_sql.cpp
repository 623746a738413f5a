/*
 * Turns TTableDef layouts into DDL and runs it through TDatabase. CreateTableSql maps field kinds
 * to SQLite column types, CreateTable adds a unique index for the primary key and one index per
 * declared index, and the alias helpers apply or check this for every table that belongs to one
 * alias.
 */
#include "storage/schema_sql.h"

#include "storage/database.h"
#include "core/cp1251.h"

namespace kvf {

std::string CreateTableSql(const TTableDef& def, bool ifNotExists) {
  std::string sql = std::string(ifNotExists ? "CREATE TABLE IF NOT EXISTS " : "CREATE TABLE ") + QuoteIdent(def.sqlName) + " (";
  for (size_t i = 0; i < def.stored.size(); ++i) {
    const TFieldDef& f = def.stored[i];
    // Alpha gives TEXT; Short, Long, AutoInc and Logical give INTEGER; BCD, Money and Date are
    // stored as REAL.
    const char* type = f.IsText() ? "TEXT" : f.IsInteger() ? "INTEGER" : "REAL";
    sql += (i ? ", " : "") + QuoteIdent(f.name) + " " + type;
  }
  return sql + ")";
}

void CreateTable(TDatabase& db, const TTableDef& def, bool ifNotExists) {
  db.Exec(CreateTableSql(def, ifNotExists));
  const std::string createIndex = ifNotExists ? "CREATE INDEX IF NOT EXISTS " : "CREATE INDEX ";
  auto columns = [](const std::vector<std::string>& fields) {
    std::string list;
    for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + QuoteIdent(f);
    return list;
  };
  // The key index is named table_PK, e.g. Catalog_PK. A duplicate key then fails with a UNIQUE
  // error, which TTable::Post reports as a key violation.
  if (!def.primaryKey.empty())
    db.Exec(std::string(ifNotExists ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE UNIQUE INDEX ") + QuoteIdent(def.sqlName + "_PK") + " ON " + QuoteIdent(def.sqlName) + " (" +
            columns(def.primaryKey) + ")");
  // Named table_index, e.g. SysColor_SysIndex; the case flag plays no part here and only chooses
  // the collation in TTable::OrderBy.
  for (const TIndexDef& ix : def.indexes)
    db.Exec(createIndex + QuoteIdent(def.sqlName + "_" + ix.name) + " ON " + QuoteIdent(def.sqlName) + " (" +
            columns(ix.fields) + ")");
}

void CreateAliasTables(TDatabase& db, const std::string& alias, bool ifNotExists) {
  for (const TTableDef& def : AllTableDefs())
    if (SameTextI(def.alias, alias)) CreateTable(db, def, ifNotExists);
}

// Returns false at the first missing table; an alias with no tables gives true.
bool HasAliasTables(TDatabase& db, const std::string& alias) {
  for (const TTableDef& def : AllTableDefs())
    if (SameTextI(def.alias, alias) && !db.TableExists(def.sqlName)) return false;
  return true;
}

}  // namespace kvf
