#include <algorithm>

#include "catalog/lookups.h"
#include "core/cp1251.h"
#include "core/float_decimal.h"
#include "engine/construction.h"
#include "engine/furn_comp.h"
#include "engine/mat_list.h"

namespace kvf {

float MaterialQuantity(int32_t count, float lengthMm) {
  return lengthMm > 0 ? static_cast<float>(RoundDecimals(count * FloatDecimal(lengthMm) / 1000, 6)) : static_cast<float>(count);
}

TMoney LineCost(TMoney price, float quantity) { return price * FloatDecimal(quantity); }

void TkvfFlugel::BuildMaterialList() {
  FMatList.clear();
  if (!FComplement) return;
  for (const TkvfFurnItem& item : FComplement->Items) {
    TkvfMatListItem line;
    line.FArticle = item.FArticle;
    line.FNumber = MaterialQuantity(item.FCount, item.FLength);
    const TMoney price = GetArticlePrice(item.FArticle, false);
    line.FBasePrice = line.FPrice = price;
    line.FCost = LineCost(price, line.FNumber);
    FMatList.push_back(std::move(line));
  }
}

TMoney TkvfFlugel::GetMaterialTotal() const {
  TMoney total;
  for (const TkvfMatListItem& line : FMatList) total += line.FCost;
  return total;
}

void TkvfFlugel::AddMaterialsTo(TMaterialMerger& merger, int32_t factor) const {
  for (const TkvfMatListItem& line : FMatList) merger.Add(line, factor);
}

TMaterialMerger::TMaterialMerger(TkvfMatList& list) : list_(list) {
  for (size_t i = 0; i < list_.size(); ++i) index_.emplace(list_[i].FArticle, i);
}

// Quantities add up as the decimals they stand for: 0.89 m + 1.29 m is 2.18 m,
// where the floats' own sum would print as 2.1799998.
static float QuantitySum(double a, double b) { return static_cast<float>(RoundDecimals(a + b, 6)); }

void TMaterialMerger::Add(const TkvfMatListItem& line, int32_t factor) {
  const double added = FloatDecimal(line.FNumber) * factor;
  const auto it = index_.find(line.FArticle);
  if (it != index_.end()) {
    TkvfMatListItem& m = list_[it->second];
    m.FNumber = QuantitySum(FloatDecimal(m.FNumber), added);
    if (it->second >= isGrown_.size()) isGrown_.resize(list_.size(), false);
    if (!isGrown_[it->second]) {
      isGrown_[it->second] = true;
      grown_.push_back(it->second);
    }
    return;
  }
  TkvfMatListItem copy;
  AssignMaterial(copy, line);
  copy.FNumber = QuantitySum(0, added);
  copy.FCost = LineCost(copy.FPrice, copy.FNumber);
  index_.emplace(copy.FArticle, list_.size());
  list_.push_back(std::move(copy));
}

void TMaterialMerger::Finish() {
  for (const size_t i : grown_) {
    TkvfMatListItem& m = list_[i];
    m.FCost = LineCost(m.FPrice, m.FNumber);
    isGrown_[i] = false;
  }
  grown_.clear();
}

void AddMaterialTo(TkvfMatList& list, const TkvfMatListItem& line, int32_t factor) {
  TMaterialMerger merger(list);
  merger.Add(line, factor);
  merger.Finish();
}

void PriceMaterials(TkvfMatList& list) {
  for (TkvfMatListItem& line : list) {
    const TMoney price = GetArticlePrice(line.FArticle, false);
    line.FBasePrice = line.FPrice = price;
    line.FCost = LineCost(price, line.FNumber);
  }
}

void SortMaterialsByArticle(TkvfMatList& list) {
  std::sort(list.begin(), list.end(), [](const TkvfMatListItem& a, const TkvfMatListItem& b) {
    return CompareCp1251(a.FArticle, b.FArticle) < 0;
  });
}

void SortMaterialsByName(TkvfMatList& list) {
  std::vector<std::pair<std::string, TkvfMatListItem>> named;
  for (TkvfMatListItem& line : list) named.emplace_back(GetArticleName(line.FArticle, false), std::move(line));
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return CompareCp1251(a.first, b.first) < 0; });
  list.clear();
  for (auto& [name, line] : named) list.push_back(std::move(line));
}

void TkvfConstruction::RecalcPrice() {
  FPrice = TMoney();
  for (TkvfFlugel* sash : {FFlugel1.get(), FFlugel2.get()}) {
    sash->BuildMaterialList();
    FPrice += sash->GetMaterialTotal();
  }
}

void TkvfConstruction::AddMaterialsTo(TMaterialMerger& merger) const {
  FFlugel1->AddMaterialsTo(merger, FNumber);
  FFlugel2->AddMaterialsTo(merger, FNumber);
}

void TkvfConstruction::AddMaterialsTo(TkvfMatList& list) const {
  TMaterialMerger merger(list);
  AddMaterialsTo(merger);
  merger.Finish();
}

}  // namespace kvf
