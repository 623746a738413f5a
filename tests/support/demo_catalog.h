#pragma once
// The demo catalog of data/catalog built once per test program into a
// temporary folder, and a data module on it.
#include <filesystem>
#include <memory>

#include "catalog/catalog_files.h"
#include "catalog/dm.h"
#include "support/temp_dir.h"

namespace kvf::test {

inline const std::filesystem::path& DemoCatalogDir() {
  static TTempDir* dir = [] {
    auto* d = new TTempDir;  // kept for the whole run
    BuildCatalogFromCsv(std::filesystem::path(KVF_SOURCE_DIR) / "data" / "catalog", d->path());
    return d;
  }();
  return dir->path();
}

// A data module on the demo catalog with its tables open, installed as DM().
class TDemoCatalog {
 public:
  TDemoCatalog() {
    dm_.ConnectDatabase("KMDB_Catalog", DemoCatalogDir());
    dm_.OpenTables();
    SetDM(&dm_);
  }
  ~TDemoCatalog() { SetDM(nullptr); }
  TDM& DM() { return dm_; }

 private:
  TDM dm_;
};

}  // namespace kvf::test
