/*
 * Turns a sash's complement items into priced material lines, sums them into a position's price,
 * and merges lines of many sashes or positions into one list. BuildMaterialList makes one line per
 * item, with quantity from MaterialQuantity and cost from LineCost. RecalcPrice does this for both
 * sashes and adds their totals. TMaterialMerger keeps an open-addressing index from each article
 * to its first line and adds quantities as decimals. It works out the cost of lines that grew only
 * in Finish.
 */
#include <algorithm>
#include <cstring>

#include "catalog/lookups.h"
#include "core/cp1251.h"
#include "core/float_decimal.h"
#include "engine/construction.h"
#include "engine/furn_comp.h"
#include "engine/mat_list.h"
#include "engine/order.h"

namespace kvf {

float MaterialQuantity(int32_t count, float lengthMm) {
  // For example, 2 pieces of 160 mm give 2 × 160 / 1000 = 0.32, rounded to 6 decimals; a length of
  // 0 or less gives the count itself.
  return lengthMm > 0 ? static_cast<float>(RoundDecimals(count * FloatDecimal(lengthMm) / 1000, 6)) : static_cast<float>(count);
}

TMoney LineCost(TMoney price, float quantity) { return price * FloatDecimal(quantity); }

void TkvfFlugel::BuildMaterialList() {
  FMatList.clear();
  // A sash with no complement keeps an empty list; a sash with no position is priced in a default
  // context.
  if (!FComplement) return;
  const TPricingContext pricing = FConstruction ? FConstruction->Pricing() : TPricingContext{};
  for (const TkvfFurnItem& item : FComplement->Items) {
    TkvfMatListItem line;
    line.FArticle = item.FArticle;
    line.FNumber = MaterialQuantity(item.FCount, item.FLength);
    const TMoney price = GetArticlePrice(item.FArticle, false, pricing);
    // No group surcharge is applied here, so base price and price are equal and FDiscount keeps
    // its default.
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
  // the lines are read straight from memory: each asked for a few lines ahead
  const size_t n = FMatList.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 4 < n) __builtin_prefetch(&FMatList[i + 4]);
    merger.Add(FMatList[i], factor);
  }
}

namespace {
uint32_t ArticleHash(std::string_view article) {  // eight bytes a step, mixed by multiplying
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = article.size() * kMul;
  const char* p = article.data();
  size_t n = article.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w = 0;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  if (n > 0) {
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}
}  // namespace

TMaterialMerger::TMaterialMerger(TkvfMatList& list) : list_(list) {
  // The index size must stay a power of two, since Find and Index wrap using size - 1 as a mask.
  index_.resize(64);
  // Only the first line of each article is indexed, so later merges go to it even if the list
  // already holds repeats.
  for (size_t i = 0; i < list_.size(); ++i)
    if (index_[Find(list_[i].FArticle, ArticleHash(list_[i].FArticle))].line == 0) Index(i);
}

size_t TMaterialMerger::Find(std::string_view article, uint32_t hash) const {
  const size_t mask = index_.size() - 1;
  // This is linear probing from the hash's slot. The loop ends because the index is never more
  // than half full, so an empty slot is always reached.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TSlot& slot = index_[i];
    if (slot.line == 0 || (slot.hash == hash && list_[slot.line - 1].FArticle == article)) return i;
  }
}

void TMaterialMerger::Index(size_t line) {
  // For example, once a 33rd line is appended to 64 slots, (33 + 1) × 2 = 68 > 64, so the index
  // doubles to 128. Each stored slot is then placed again by its kept hash, without comparing
  // articles.
  if ((list_.size() + 1) * 2 > index_.size()) {  // grown: every first line placed again
    size_t size = index_.size() * 2;
    while ((list_.size() + 1) * 2 > size) size *= 2;
    std::vector<TSlot> old(size);
    old.swap(index_);
    for (const TSlot& slot : old) {
      if (slot.line == 0) continue;
      size_t i = slot.hash & (index_.size() - 1);
      while (index_[i].line != 0) i = (i + 1) & (index_.size() - 1);
      index_[i] = slot;
    }
  }
  const uint32_t hash = ArticleHash(list_[line].FArticle);
  index_[Find(list_[line].FArticle, hash)] = {hash, static_cast<uint32_t>(line + 1)};
}

// Quantities add up as the decimals they stand for: 0.89 m + 1.29 m is 2.18 m,
// where the floats' own sum would print as 2.1799998.
// Pieces (whole numbers) add up exactly and need no rounding.
static float QuantitySum(double a, double b) {
  const double sum = a + b;
  // Below 9.0e15 a double holds every whole number exactly, so such sums skip the rounding.
  if (sum == std::trunc(sum) && std::fabs(sum) < 9.0e15) return static_cast<float>(sum);
  return static_cast<float>(RoundDecimals(sum, 6));
}

void TMaterialMerger::Add(const TkvfMatListItem& line, int32_t factor) {
  // For example, a line of 0.32 m with factor 3 adds 0.96 m.
  const double added = FloatDecimal(line.FNumber) * factor;
  const TSlot& slot = index_[Find(line.FArticle, ArticleHash(line.FArticle))];
  if (slot.line != 0) {
    const size_t at = slot.line - 1;
    TkvfMatListItem& m = list_[at];
    m.FNumber = QuantitySum(FloatDecimal(m.FNumber), added);
    if (at >= isGrown_.size()) isGrown_.resize(list_.size(), false);
    // Each grown line is queued once, and its cost stays stale until Finish.
    if (!isGrown_[at]) {
      isGrown_[at] = true;
      grown_.push_back(at);
    }
    return;
  }
  TkvfMatListItem copy = line;
  // A new line gets its quantity normalized and its cost at once, since it is never queued.
  copy.FNumber = QuantitySum(0, added);
  copy.FCost = LineCost(copy.FPrice, copy.FNumber);
  list_.push_back(std::move(copy));
  Index(list_.size() - 1);
}

void TMaterialMerger::Finish() {
  for (const size_t i : grown_) {
    TkvfMatListItem& m = list_[i];
    m.FCost = LineCost(m.FPrice, m.FNumber);
    // Flags are reset so the same merger can take more lines and be finished again.
    isGrown_[i] = false;
  }
  grown_.clear();
}

void AddMaterialTo(TkvfMatList& list, const TkvfMatListItem& line, int32_t factor) {
  // Each call indexes the whole list again, so merging many lines is cheaper through one
  // TMaterialMerger.
  TMaterialMerger merger(list);
  merger.Add(line, factor);
  merger.Finish();
}

void PriceMaterials(TkvfMatList& list, const TPricingContext& pricing) {
  for (TkvfMatListItem& line : list) {
    const TMoney price = GetArticlePrice(line.FArticle, false, pricing);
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
  // Each name is looked up once before sorting, not in every comparison.
  for (TkvfMatListItem& line : list) named.emplace_back(GetArticleName(line.FArticle, false), std::move(line));
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return CompareCp1251(a.first, b.first) < 0; });
  list.clear();
  for (auto& [name, line] : named) list.push_back(std::move(line));
}

TPricingContext TkvfConstruction::Pricing() const { return FOrder ? FOrder->Pricing() : TPricingContext{}; }

void TkvfConstruction::RecalcPrice() {
  FPrice = TMoney();
  // Both sashes are dereferenced, so a position must hold two. Each list is rebuilt before its
  // total is read.
  for (TkvfFlugel* sash : {FFlugel1.get(), FFlugel2.get()}) {
    sash->BuildMaterialList();
    FPrice += sash->GetMaterialTotal();
  }
}

void TkvfConstruction::AddMaterialsTo(TMaterialMerger& merger) const {
  // Each sash's quantities are multiplied by the position's FNumber, so 0.5 m with FNumber 2 adds
  // 1.0 m.
  FFlugel1->AddMaterialsTo(merger, FNumber);
  FFlugel2->AddMaterialsTo(merger, FNumber);
}

void TkvfConstruction::AddMaterialsTo(TkvfMatList& list) const {
  TMaterialMerger merger(list);
  AddMaterialsTo(merger);
  merger.Finish();
}

}  // namespace kvf
