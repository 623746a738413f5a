// kvf catalog: building the SQLite catalog from CSV, exporting it back,
// importing a manufacturer's Paradox tables and checking references.
#include <cstdio>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "catalog/catalog_check.h"
#include "catalog/catalog_diff.h"
#include "catalog/catalog_files.h"
#include "catalog/lookups.h"
#include "catalog/paradox_import.h"
#include "cli/catalog_access.h"
#include "cli/command.h"
#include "core/csv.h"
#include "core/display_format.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/float_decimal.h"
#include "core/text_utils.h"
#include "orders/catalog_impact.h"
#include "orders/registry_store.h"

namespace kvf::cli {
namespace {

void PrintCounts(const std::vector<TTableCount>& counts) {
  for (const TTableCount& c : counts) std::printf("%-14s %8d\n", c.table.c_str(), c.rows);
}

int Diff(const TArgs& args) {
  args.ExpectPositional(2, 2, "kvf catalog diff СТАРЫЙ НОВЫЙ [--csv]");
  const std::vector<TCatalogChange> changes = DiffCatalogs(args.Positional()[0], args.Positional()[1]);
  if (args.Flag("csv")) {
    std::string out = CsvLine({"Table", "Object", "Change", "Field", "Before", "After"});
    for (const TCatalogChange& c : changes) out += CsvLine({c.table, c.object, c.change, c.field, c.before, c.after});
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else {
    for (const TCatalogChange& c : changes) {
      std::string line = c.table + "\t" + c.object + "\t" + c.change;
      if (!c.field.empty()) line += "\t" + c.field + ": " + c.before + " -> " + c.after;
      std::printf("%s\n", line.c_str());
    }
  }
  std::fprintf(stderr, "Изменений: %zu\n", changes.size());
  return 0;
}

std::string Amount(TMoney m) { return fmt::format("{:.4f}", m.ToDouble()); }

std::string Signed(TMoney m) { return (m.Raw() > 0 ? "+" : "") + FormatMoneyDisplay(m, 2); }

nlohmann::json ImpactJson(const std::vector<TOrderImpact>& orders, const TImpactSummary& summary) {
  nlohmann::json out = {{"orders", nlohmann::json::array()}};
  for (const TOrderImpact& o : orders) {
    if (o.error.empty() && o.positions.empty()) continue;
    nlohmann::json order = {{"No", o.orderNo}, {"file", o.file}, {"FCurrencyID", o.currency}};
    if (!o.error.empty()) order["error"] = o.error;
    order["positions"] = nlohmann::json::array();
    for (const TPositionImpact& p : o.positions) {
      nlohmann::json position = {{"FPosNo", p.posNo}, {"FName", p.name}, {"FNumber", p.count}};
      if (!p.error.empty()) {
        position["error"] = p.error;
      } else {
        position["priceBefore"] = Amount(p.priceBefore);
        position["priceAfter"] = Amount(p.priceAfter);
        position["lines"] = nlohmann::json::array();
        for (const TLineChange& l : p.lines)
          position["lines"].push_back({{"FArticle", l.article}, {"numberBefore", l.numberBefore}, {"numberAfter", l.numberAfter},
                                       {"costBefore", Amount(l.costBefore)}, {"costAfter", Amount(l.costAfter)}});
      }
      order["positions"].push_back(std::move(position));
    }
    out["orders"].push_back(std::move(order));
  }
  nlohmann::json difference = nlohmann::json::object();
  for (const auto& [currency, amount] : summary.difference) {
    const std::string name = GetCurrencyName(currency);
    difference[name.empty() ? std::to_string(currency) : name] = Amount(amount);
  }
  out["summary"] = {{"orders", summary.orders}, {"unchanged", summary.unchanged}, {"changed", summary.changed},
                    {"failing", summary.failing}, {"difference", difference}};
  return out;
}

void PrintImpact(const std::vector<TOrderImpact>& orders, const TImpactSummary& summary) {
  for (const TOrderImpact& o : orders) {
    if (o.error.empty() && o.positions.empty()) continue;
    const std::string currency = GetCurrencyName(o.currency);
    std::printf("Заказ %s (%s)%s\n", o.orderNo.c_str(), o.file.c_str(), o.error.empty() ? "" : (": " + o.error).c_str());
    for (const TPositionImpact& p : o.positions) {
      if (!p.error.empty()) {
        std::printf("  Позиция %s «%s»: не рассчитывается: %s\n", p.posNo.c_str(), p.name.c_str(),
                    ConsoleText(p.error).c_str());
        continue;
      }
      std::printf("  Позиция %s «%s», %d шт.: цена %s -> %s %s (%s)\n", p.posNo.c_str(), p.name.c_str(), p.count,
                  FormatMoneyDisplay(p.priceBefore, 2).c_str(), FormatMoneyDisplay(p.priceAfter, 2).c_str(),
                  currency.c_str(), Signed(p.priceAfter - p.priceBefore).c_str());
      for (const TLineChange& l : p.lines)
        std::printf("    %-22s %10s -> %-10s %12s -> %s\n", l.article.c_str(), FormatFloatDisplay(l.numberBefore).c_str(),
                    FormatFloatDisplay(l.numberAfter).c_str(), FormatMoneyDisplay(l.costBefore, 2).c_str(),
                    FormatMoneyDisplay(l.costAfter, 2).c_str());
    }
  }
  std::string difference;
  for (const auto& [currency, amount] : summary.difference)
    if (amount.Raw() != 0) difference += (difference.empty() ? "" : ", ") + Signed(amount) + " " + GetCurrencyName(currency);
  std::printf("Заказов: %d, без изменений: %d, изменятся: %d, с ошибками: %d; разница: %s\n", summary.orders,
              summary.unchanged, summary.changed, summary.failing, difference.empty() ? "нет" : difference.c_str());
}

int Impact(const TArgs& args) {
  args.ExpectPositional(1, 1, "kvf catalog impact НОВЫЙ [--config ИМЯ | --orders ПАПКА] [--json]");
  if (args.Value("config") && args.Value("orders")) throw TUsageError("--config и --orders вместе не задаются");
  TkvfConfig config;
  if (!args.Value("orders")) config = ResolveConfig(args);  // the registry of the configuration
  config.CatalogDir = NormalizeDir(args.Positional()[0]);
  config.IniFileName = config.CatalogDir + "/KVFurniture.ini";
  TOpenedCatalog catalog = OpenCatalogFolder(config);
  std::vector<std::pair<std::string, std::string>> files;
  if (const auto folder = args.Value("orders")) {
    files = OrderFilesOfFolder(NormalizeDir(*folder));
  } else {
    ConnectRegistry(*catalog.dm, catalog.config, false);
    files = RegisteredOrderFiles(catalog.config);
  }
  TImpactSummary summary;
  const std::vector<TOrderImpact> orders = CatalogImpact(files, summary);
  if (args.Flag("json"))
    std::printf("%s\n", ImpactJson(orders, summary).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  else
    PrintImpact(orders, summary);
  return 0;
}

}  // namespace

int RunCatalog(const std::vector<std::string>& argv) {
  if (argv.empty()) throw TUsageError("использование: kvf catalog build | export | import | check | diff | impact");
  const std::string& verb = argv[0];
  const TArgs args({argv.begin() + 1, argv.end()}, {"config", "orders"}, {"partial", "csv", "json", "strict"});
  if (verb == "diff") return Diff(args);
  if (verb == "impact") return Impact(args);
  if (verb == "build") {
    args.ExpectPositional(2, 2, "kvf catalog build CSVDIR DESTDIR");
    std::vector<std::string> warnings;
    const auto counts = BuildCatalogFromCsv(args.Positional()[0], args.Positional()[1], &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
    PrintCounts(counts);
    return 0;
  }
  if (verb == "export") {
    args.ExpectPositional(2, 2, "kvf catalog export DIR CSVDIR");
    PrintCounts(ExportCatalogToCsv(args.Positional()[0], args.Positional()[1]));
    return 0;
  }
  if (verb == "import") {
    args.ExpectPositional(2, 2, "kvf catalog import SRCDIR DESTDIR [--partial]");
    const TImportResult result = ImportParadoxCatalog(args.Positional()[0], args.Positional()[1], args.Flag("partial"));
    PrintCounts(result.imported);
    for (const std::string& f : result.failures) std::fprintf(stderr, "Не импортирована: %s\n", f.c_str());
    return 0;
  }
  if (verb == "check") {
    args.ExpectPositional(1, 1, "kvf catalog check DIR [--strict]");
    const std::vector<std::string> problems = CheckCatalog(args.Positional()[0]);
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    if (!problems.empty()) {
      std::fprintf(stderr, "Найдено ошибок: %zu\n", problems.size());
      return 1;
    }
    // Gaps, overlaps and unused elements: what the catalog leaves out, told as warnings.
    const std::vector<std::string> warnings = CheckCatalogCoverage(args.Positional()[0]);
    for (const std::string& w : warnings) std::printf("Предупреждение: %s\n", w.c_str());
    if (warnings.empty()) {
      std::fprintf(stderr, "Ошибок в каталоге не найдено\n");
      return 0;
    }
    std::fprintf(stderr, "Ошибок нет, предупреждений: %zu\n", warnings.size());
    return args.Flag("strict") ? 1 : 0;
  }
  throw TUsageError("неизвестная команда: kvf catalog " + verb);
}

}  // namespace kvf::cli
