/*
 * Recalculates the fittings of stored orders against the catalog installed as DM() and reports
 * which prices and material lines would change. OrderImpact reads one order file and recalculates
 * each position with fittings on a copy. It then compares the copy's price and per-article bill of
 * materials with the stored position. CatalogImpact applies this to a list of files and tallies a
 * summary. CatalogFolderImpact first installs another folder's catalog, together with its
 * ProfWidthFromPosition setting, and puts the previous ones back afterwards. ImpactRows and
 * ImpactSummaryText turn the results into display text.
 */
#include "orders/catalog_impact.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "core/configuration.h"
#include "core/display_format.h"
#include "core/ini_file.h"
#include "core/error.h"
#include "core/float_decimal.h"
#include "core/progress.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "engine/order.h"
#include "orders/registry_store.h"

namespace kvf {
namespace {

// The position's bill of materials for one piece: both sashes' lines by article.
std::map<std::string, std::pair<double, TMoney>> Lines(const TkvfConstruction& p) {
  // Quantities are summed through FloatDecimal and rounded to 6 decimals because the comparison in
  // OrderImpact uses exact inequality.
  std::map<std::string, std::pair<double, TMoney>> lines;
  for (const TkvfFlugel* sash : {p.FFlugel1.get(), p.FFlugel2.get()})
    for (const TkvfMatListItem& line : sash->FMatList) {
      auto& [number, cost] = lines[line.FArticle];
      number = RoundDecimals(number + FloatDecimal(line.FNumber), 6);
      cost += line.FCost;
    }
  return lines;
}

}  // namespace

// An order fails if its file did not load or if any of its positions failed to recalculate.
bool TOrderImpact::Failing() const {
  return !error.empty() || std::any_of(positions.begin(), positions.end(), [](const auto& p) { return !p.error.empty(); });
}

std::vector<std::pair<std::string, std::string>> RegisteredOrderFiles(const TkvfConfig& config) {
  std::vector<std::pair<std::string, std::string>> orders;
  // Each registry entry's stored file macro is expanded against the configuration's orders folder.
  for (const TRegistryEntry& e : CurrentRegistry().List(TRegistrySort::No))
    orders.emplace_back(e.no, MacroToPath(config.OrdersDir, e.orderFile));
  return orders;
}

std::vector<std::pair<std::string, std::string>> OrderFilesOfFolder(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> orders;
  std::error_code ec;
  // The extension is lowercased, so ".KFO370" also matches. The order number is left empty here
  // and OrderImpact later takes it from the file. The error code is shared with is_regular_file,
  // so a failed check of any single entry also raises the error below.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".kfo370" && entry.is_regular_file(ec)) orders.emplace_back(std::string(), entry.path().string());
  }
  if (ec) throw EKvfError("Папка заказов " + folder + " не читается: " + ec.message());
  std::sort(orders.begin(), orders.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return orders;
}

TOrderImpact OrderImpact(const std::string& orderNo, const std::string& file) {
  TOrderImpact impact;
  impact.orderNo = orderNo;
  impact.file = file;
  TkvfOrder order;
  // an older file is read as it is: nothing is written back
  if (const TDocumentRead read = order.LoadFromFile(file); !read.Ok()) {
    impact.error = "файл заказа не прочитан";
    if (!read.message.empty()) impact.error += ": " + ReplaceText(read.message, "\r\n", " ", false);
    return impact;
  }
  if (impact.orderNo.empty()) impact.orderNo = order.FOrderNo;
  impact.currency = order.FCurrencyID;
  for (const auto& stored : order.Positions) {
    // Positions without fittings on either sash are skipped entirely.
    if (!stored->FFlugel1->FComplement && !stored->FFlugel2->FComplement) continue;  // no fittings: nothing to compare
    TPositionImpact p;
    p.posNo = stored->FPosNo;
    p.name = stored->FName;
    p.count = stored->FNumber;
    p.priceBefore = stored->FPrice;
    // The recalculation runs on a copy, so the stored position stays unchanged for the comparison
    // that follows.
    auto again = order.NewPosition();
    again->CopyFrom(*stored);
    try {
      again->SetFittings(StoredChoice(*again));
    } catch (const EKvfError& e) {
      p.error = e.what();
      impact.positions.push_back(std::move(p));
      continue;
    }
    p.priceAfter = again->FPrice;
    const auto before = Lines(*stored), after = Lines(*again);
    for (const auto& [article, b] : before) {
      const auto it = after.find(article);
      // An article that disappears is compared against zeros, so it is listed with a quantity
      // after of 0.
      const std::pair<double, TMoney> a = it == after.end() ? std::pair<double, TMoney>{} : it->second;
      if (a.first != b.first || a.second != b.second) p.lines.push_back({article, b.first, a.first, b.second, a.second});
    }
    for (const auto& [article, a] : after)
      if (!before.count(article)) p.lines.push_back({article, 0, a.first, TMoney(), a.second});
    std::sort(p.lines.begin(), p.lines.end(), [](const auto& x, const auto& y) { return x.article < y.article; });
    // Unchanged positions are dropped. An order whose positions are all unchanged ends up with an
    // empty list and is counted as unchanged.
    if (p.Changed()) impact.positions.push_back(std::move(p));
  }
  return impact;
}

std::vector<TOrderImpact> CatalogImpact(const std::vector<std::pair<std::string, std::string>>& orders,
                                        TImpactSummary& summary) {
  // The summary is reset. Each order is then counted in exactly one of failing, unchanged or
  // changed, and failing takes precedence.
  summary = {};
  std::vector<TOrderImpact> impacts;
  TProgress progress("Проверка заказов", static_cast<int>(orders.size()));
  for (const auto& [no, file] : orders) {
    TOrderImpact impact = OrderImpact(no, file);
    ++summary.orders;
    if (impact.Failing()) ++summary.failing;
    else if (impact.positions.empty()) ++summary.unchanged;
    else ++summary.changed;
    for (const TPositionImpact& p : impact.positions)
      if (p.error.empty()) summary.difference[impact.currency] += (p.priceAfter - p.priceBefore) * static_cast<double>(p.count);
    impacts.push_back(std::move(impact));
    progress.Step();
  }
  return impacts;
}

std::vector<TOrderImpact> CatalogFolderImpact(const std::string& catalogDir,
                                              const std::vector<std::pair<std::string, std::string>>& orders,
                                              TImpactSummary& summary) {
  TDM dm;
  dm.ConnectDatabase("KMDB_Catalog", catalogDir);
  if (const std::vector<std::string> problems = dm.OpenTables(); !problems.empty())
    throw EKvfError(fmt::format("Каталог {} открыт не полностью: {} (kvf catalog check {} называет ошибки)", catalogDir,
                                ReplaceText(problems.front(), "\r\n", " ", false), catalogDir));
  TkvfSetup& setup = Setup();
  // TRestore's destructor puts back the previous DM (nullptr if none was installed) and the
  // previous setting, also when CatalogImpact throws. It is declared after dm, so it runs before
  // the local dm is destroyed.
  struct TRestore {
    TDM* dm;
    bool profWidthFromPosition;
    TkvfSetup& setup;
    ~TRestore() {
      SetDM(dm);
      setup.ProfWidthFromPosition = profWidthFromPosition;
    }
  } restore{HasDM() ? &DM() : nullptr, setup.ProfWidthFromPosition, setup};
  const std::filesystem::path ini = std::filesystem::path(catalogDir) / "KVFurniture.ini";
  std::error_code ec;
  // If the catalog folder has no KVFurniture.ini, the setting is false.
  setup.ProfWidthFromPosition =
      std::filesystem::exists(ini, ec) && TIniFile(ini.string()).ReadBool("Engine", "ProfWidthFromPosition", false);
  SetDM(&dm);
  return CatalogImpact(orders, summary);
}

std::vector<TImpactRow> ImpactRows(const std::vector<TOrderImpact>& orders) {
  std::vector<TImpactRow> rows;
  for (const TOrderImpact& o : orders) {
    if (!o.error.empty()) {
      // An order that did not load gets a single row, with only its number, its file and the error
      // filled in.
      rows.push_back({o.orderNo, o.file, "", "", "", "", "", o.error, true});
      continue;
    }
    const std::string currency = GetCurrencyName(o.currency);
    const int decimals = GetCurrencyDecimals(o.currency);
    for (const TPositionImpact& p : o.positions) {
      TImpactRow row{o.orderNo, o.file, p.posNo, p.name, FormatMoneyDisplay(p.priceBefore, decimals), "", "", "", false};
      if (!p.error.empty()) {
        row.note = p.error;
        row.failing = true;
      } else {
        const TMoney difference = p.priceAfter - p.priceBefore;
        row.after = FormatMoneyDisplay(p.priceAfter, decimals);
        // A positive difference gets an explicit "+" in front; a zero difference gets no sign.
        row.difference = (difference.Raw() > 0 ? "+" : "") + FormatMoneyDisplay(difference, decimals) + " " + currency;
        // Each changed line is appended as "article numberBefore → numberAfter, costBefore →
        // costAfter", and lines are joined with "; ".
        for (const TLineChange& l : p.lines)
          row.note += (row.note.empty() ? "" : "; ") + l.article + " " + FormatFloatDisplay(l.numberBefore) + " → " +
                      FormatFloatDisplay(l.numberAfter) + ", " + FormatMoneyDisplay(l.costBefore, decimals) + " → " +
                      FormatMoneyDisplay(l.costAfter, decimals);
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::string ImpactSummaryText(const TImpactSummary& summary) {
  std::string difference;
  // Currencies whose total is zero are left out. If every total is zero, the text reads "нет".
  for (const auto& [currency, amount] : summary.difference)
    if (amount.Raw() != 0)
      difference += (difference.empty() ? "" : ", ") + std::string(amount.Raw() > 0 ? "+" : "") +
                    FormatMoneyDisplay(amount, GetCurrencyDecimals(currency)) + " " + GetCurrencyName(currency);
  return fmt::format("Заказов: {}, без изменений: {}, изменятся: {}, с ошибками: {}; разница: {}", summary.orders,
                     summary.unchanged, summary.changed, summary.failing, difference.empty() ? "нет" : difference);
}

}  // namespace kvf
