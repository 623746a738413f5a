#pragma once
// A priced material line of a sash: one article with its quantity in the
// catalog's unit, prices and cost in the document's currency.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/currency_rates.h"
#include "core/money.h"

namespace kvf {

struct TkvfMatListItem {
  std::string FArticle;
  float FNumber = 0;       // pieces, or metres for articles cut to length
  TMoney FBasePrice;       // catalog price in the document's currency
  float FSpareFloat = 0;
  TMoney FDiscount;        // price-group surcharge (negative: a discount)
  TMoney FPrice;           // price of one unit
  TMoney FCost;            // FNumber x FPrice
};

using TkvfMatList = std::vector<TkvfMatListItem>;

// The quantity of a line in its article's unit: pieces, or metres for an
// article cut to length (count x length in mm / 1000). The fittings dialog's
// bill of materials and the position's price both cost lines by it.
float MaterialQuantity(int32_t count, float lengthMm);
// A line's cost: the price times the quantity taken as the decimal it stands
// for (0.32 m, not 0.3199999928).
TMoney LineCost(TMoney price, float quantity);

// Merges a line into a list: the first line of the same article takes the
// quantity (times the factor) and its cost is computed again; a new article is
// appended as a copy with the multiplied quantity.
void AddMaterialTo(TkvfMatList& list, const TkvfMatListItem& line, int32_t factor);
// Merges many lines into one list, finding equal articles through an index.
// The cost of a line that took more is worked out once, by Finish: call it
// before the list is read, sorted or priced (it raises what a cost raises).
class TMaterialMerger {
 public:
  explicit TMaterialMerger(TkvfMatList& list);
  TMaterialMerger(const TMaterialMerger&) = delete;
  TMaterialMerger& operator=(const TMaterialMerger&) = delete;
  void Add(const TkvfMatListItem& line, int32_t factor);
  void Finish();

 private:
  struct TSlot {
    uint32_t hash = 0;
    uint32_t line = 0;  // 1 + the line's index; 0: empty
  };
  size_t Find(std::string_view article, uint32_t hash) const;  // the slot of the article or the empty one
  void Index(size_t line);
  TkvfMatList& list_;
  std::vector<TSlot> index_;  // first line of each article, open addressing; never more than half full
  std::vector<size_t> grown_;                      // lines whose cost is to be worked out again
  std::vector<bool> isGrown_;
};

// Every line gets the catalog price of its article in the context (GetArticlePrice).
void PriceMaterials(TkvfMatList& list, const TPricingContext& pricing);
// Sorts by article (Windows-1251 bytes) or by article name (missing articles raise).
void SortMaterialsByArticle(TkvfMatList& list);
void SortMaterialsByName(TkvfMatList& list);

}  // namespace kvf
