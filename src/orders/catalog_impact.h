#pragma once
// What a new catalog changes in the firm's orders: each order recalculated in
// memory against the catalog installed as DM(), with its own fittings choices
// and its own currency rates, compared line by line with what it holds now.
// Nothing is written.
#include <map>
#include <string>
#include <vector>

#include "core/money.h"

namespace kvf {

struct TkvfConfig;

// A line of a position's bill of materials (one piece of the position) whose
// quantity or cost differs; an article only before or only after has 0 on the other side.
struct TLineChange {
  std::string article;
  double numberBefore = 0, numberAfter = 0;
  TMoney costBefore, costAfter;
};

struct TPositionImpact {
  std::string posNo, name;
  int32_t count = 1;  // pieces of the position in the order
  TMoney priceBefore, priceAfter;  // one piece
  std::vector<TLineChange> lines;
  std::string error;  // the engine's message when the position does not calculate on the new catalog
  bool Changed() const { return !lines.empty() || priceBefore != priceAfter; }
};

struct TOrderImpact {
  std::string orderNo, file;
  int currency = 0;
  std::vector<TPositionImpact> positions;  // only those that change or fail
  std::string error;                       // the file did not load
  bool Failing() const;
};

struct TImpactSummary {
  int orders = 0, unchanged = 0, changed = 0, failing = 0;
  std::map<int, TMoney> difference;  // currency -> total of (after - before) x pieces
};

// The order files of a configuration's registry (its numbers and files), or
// every *.kfo370 of a folder, sorted.
std::vector<std::pair<std::string, std::string>> RegisteredOrderFiles(const TkvfConfig& config);
std::vector<std::pair<std::string, std::string>> OrderFilesOfFolder(const std::string& folder);

// The same against the catalog of a folder, installed as DM() (with the
// engine settings of its KVFurniture.ini) for the time of the run only: the
// program's own catalog is back afterwards, also when the run fails. Raises
// EKvfError for a catalog that does not open whole.
std::vector<TOrderImpact> CatalogFolderImpact(const std::string& catalogDir,
                                              const std::vector<std::pair<std::string, std::string>>& orders,
                                              TImpactSummary& summary);

// A row of the impact window: an order's position that changes or fails
// (amounts in the display formats, the order's currency), or an order that did not load.
struct TImpactRow {
  std::string orderNo, file, posNo, name, before, after, difference, note;
  bool failing = false;
};
std::vector<TImpactRow> ImpactRows(const std::vector<TOrderImpact>& orders);
// "Заказов: 12, без изменений: 9, изменятся: 2, с ошибками: 1; разница: +108,56 RUB"
std::string ImpactSummaryText(const TImpactSummary& summary);

// One order against the catalog installed as DM().
TOrderImpact OrderImpact(const std::string& orderNo, const std::string& file);
// Every order, with progress ("Проверка заказов"), and the summary.
std::vector<TOrderImpact> CatalogImpact(const std::vector<std::pair<std::string, std::string>>& orders,
                                        TImpactSummary& summary);

}  // namespace kvf
