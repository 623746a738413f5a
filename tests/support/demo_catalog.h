#pragma once
// The demo catalog of data/catalog built once per test program into a
// temporary folder, and a data module on it.
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "catalog/catalog_files.h"
#include "catalog/dm.h"
#include "support/temp_dir.h"

namespace kvf::test {

// Kept for the whole run and removed at its end — by the process that built
// it only: a forked child that exits normally leaves it to its parent.
inline const std::filesystem::path& DemoCatalogDir() {
  struct TKept {
    TTempDir dir;
    pid_t owner = ::getpid();
    TKept() { BuildCatalogFromCsv(std::filesystem::path(KVF_SOURCE_DIR) / "data" / "catalog", dir.path()); }
    ~TKept() {
      if (::getpid() != owner) (void)dir.Release();
    }
  };
  static TKept kept;
  return kept.dir.path();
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
