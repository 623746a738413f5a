#pragma once
// A large synthetic catalog for benchmarks: articles, complects with their
// lines and sides, elements and article-condition rows in realistic shapes.
#include <filesystem>
#include <string>

#include "catalog/dm.h"

namespace kvf::bench {

struct TSyntheticSize {
  int articles = 100000;
  int complects = 2000;
  int elements = 6000;
  int articleRows = 300000;  // FrnArt
  int linesPerComplect = 20;
};

// Writes DIR/kvfcatalog.sqlite (replacing one that exists).
void WriteSyntheticCatalog(const std::filesystem::path& dir, const TSyntheticSize& size = {});

// The synthetic catalog the benchmarks share, in the system's temporary folder
// (written by the first benchmark that needs it, then reused).
const std::filesystem::path& SharedSyntheticCatalogDir();

// A data module on the shared synthetic catalog with its tables open, installed as DM().
struct TOpenSyntheticCatalog {
  TDM dm;
  TOpenSyntheticCatalog() {
    dm.ConnectDatabase("KMDB_Catalog", SharedSyntheticCatalogDir());
    dm.OpenTables();
    SetDM(&dm);
  }
  ~TOpenSyntheticCatalog() { SetDM(nullptr); }
};

// Element and article codes of the synthetic catalog.
std::string ElementCode(int i);
std::string ArticleCode(int i);
std::string ComplectCode(int i);

}  // namespace kvf::bench
