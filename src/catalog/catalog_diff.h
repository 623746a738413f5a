#pragma once
// What differs between two catalog folders (a firm's catalog and the one its
// fittings maker sent): rows of each catalog table added, removed and
// changed, a change naming the field with its old and new value. Rows are
// matched by the table's key without its running numbers ("Key"): an
// element's articles by element and article, a complect's lines by complect
// and element; where a key holds several rows (the conditions of an article),
// they are compared as a set.
#include <filesystem>
#include <string>
#include <vector>

namespace kvf {

struct TCatalogChange {
  std::string table;   // "Catalog.DB"
  std::string object;  // the key's values: "KV-HW-WH", "E-GEAR / KV-G043062-177-15"
  std::string change;  // "добавлен", "удален", "изменен"
  std::string field;   // the changed field ("" for a whole row)
  std::string before, after;
};

std::vector<TCatalogChange> DiffCatalogs(const std::filesystem::path& oldDir, const std::filesystem::path& newDir);

}  // namespace kvf
