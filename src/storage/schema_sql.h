#pragma once
// Creating the tables of a database from their layouts.
#include <string>

#include "storage/schema.h"

namespace kvf {

class TDatabase;

// `ifNotExists`: a table (index) that is already there is left as it is, so
// that two programs creating a new database at once both succeed.
std::string CreateTableSql(const TTableDef& def, bool ifNotExists = false);
// CREATE TABLE and its indexes (the primary key unique).
void CreateTable(TDatabase& db, const TTableDef& def, bool ifNotExists = false);
// Every table of the alias ("KMDB_Catalog", ...).
void CreateAliasTables(TDatabase& db, const std::string& alias, bool ifNotExists = false);
// Whether every table of the alias is in the database.
bool HasAliasTables(TDatabase& db, const std::string& alias);

}  // namespace kvf
