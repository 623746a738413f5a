// kvf registry: the order registry of a configuration from the command line,
// through the registry window's own operations.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/catalog_access.h"
#include "storage/schema.h"
#include "cli/command.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "orders/registry_store.h"
#include "orders/registry_window.h"

namespace kvf::cli {
namespace {

namespace fs = std::filesystem;

// Shown for every malformed use of a verb, and reaches main as a usage error with exit 2.
constexpr const char* kUsage =
    "kvf registry list [--sort no|date|customer|object] [--json] | add ФАЙЛ... | open НОМЕР | refresh НОМЕР |\n"
    "             delete НОМЕР... [--keep-files | --move-files] | archive НОМЕР... | clear |\n"
    "             migrate --to postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР/БАЗА   [--config ИМЯ]";

// Takes exact, lower-case names only; anything else ends the command with exit 2.
TRegistrySort SortOf(const std::string& name) {
  if (name == "no") return TRegistrySort::No;
  if (name == "date") return TRegistrySort::Date;
  if (name == "customer") return TRegistrySort::Customer;
  if (name == "object") return TRegistrySort::Object;
  throw TUsageError("--sort: no, date, customer или object");
}

// The bookmarks of the rows with the numbers (ignoring case); each missing one reported.
std::vector<TBookmark> RowsOf(TRegistryWindow& registry, const std::vector<std::string>& numbers, bool& missing) {
  std::vector<TBookmark> rows;
  TTable& t = registry.Table();
  for (const std::string& no : numbers) {
    // A found row becomes the table's current row, which open and refresh rely on. Its bookmark
    // keeps it addressable for delete and archive after the cursor moves on. A number given twice
    // yields two bookmarks of the same row.
    if (t.Locate({"No"}, {no}, true))
      rows.push_back(t.GetBookmark());
    else {
      ShowError(fmt::format("Заказа № {} нет в реестре", no));
      // `missing` is only ever set here and never cleared, so the caller starts it at false.
      missing = true;
    }
  }
  return rows;
}

// kvf registry migrate --to URI: the configuration's SQLite registry and
// export log copied into an empty registry on a PostgreSQL server, the counts
// checked, then the configuration switched to the server. The file is left as
// it was, a copy of the registry as it stood.
int Migrate(const TArgs& args) {
  const auto to = args.Value("to");
  // An empty --to is treated the same as a missing one.
  if (!to || to->empty()) throw TUsageError("kvf registry migrate --to postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР/БАЗА [--config ИМЯ]");
  if (const auto problem = RegistryUriProblem(*to)) throw TUsageError(*problem);
  const TkvfConfig config = ResolveConfig(args);
  const std::string shown = RedactedRegistryUri(*to);
  // Only a file registry is moved. A configuration already on a server is refused, with a separate
  // message when it is the same server.
  if (!config.RegistryUri.empty()) {
    if (config.RegistryUri == *to)
      throw EKvfError(fmt::format("Реестр конфигурации {} уже перенесен на сервер {}", config.ConfigName, shown));
    throw EKvfError(fmt::format("Реестр конфигурации {} уже на сервере {}: переносится только файл реестра",
                                config.ConfigName, RedactedRegistryUri(config.RegistryUri)));
  }
  const fs::path file = fs::path(config.RegistryDir) / DatabaseFileOfAlias("KMDB_Registry");
  std::error_code ec;
  // The error_code overload makes an unreadable path report as not found instead of throwing.
  if (!fs::is_regular_file(file, ec)) throw EKvfError(fmt::format("Файл реестра {} не найден", file.string()));

  TDM dm;
  dm.ConnectDatabase("KMDB_Registry", config.RegistryDir);
  const auto from = MakeSqliteRegistryStore(*dm.DB_Registry());
  std::fprintf(stderr, "Чтение реестра %s\n", file.c_str());
  const std::vector<TRegistryEntry> rows = from->List(TRegistrySort::No);
  std::vector<TExportLogEntry> log = from->ReadExportLog();
  std::reverse(log.begin(), log.end());  // oldest first, as they were written
  // What the server would refuse is named before anything is written there.
  std::map<std::string, std::string> seen;
  std::vector<std::string> problems;
  for (const TRegistryEntry& e : rows) {
    // When keys collide, for example "A-1" and "a-1", each extra spelling is reported; the map
    // keeps the first spelling for the message.
    const auto [it, fresh] = seen.emplace(NumberKey(e.no), e.no);
    if (!fresh) problems.push_back(fmt::format("номера {} и {} различаются только регистром букв", it->second, e.no));
    if (const auto problem = RegistryLengthProblem(e)) problems.push_back(fmt::format("заказ № {}: {}", e.no, *problem));
  }
  if (!problems.empty()) {
    std::string text;
    // At most 20 problems are listed. With 23, the text has 20 lines followed by "… и еще 3".
    for (size_t i = 0; i < problems.size() && i < 20; ++i) text += "\n  " + problems[i];
    if (problems.size() > 20) text += fmt::format("\n  … и еще {}", problems.size() - 20);
    throw EKvfError(fmt::format("Реестр {} не перенесен: исправьте строки реестра{}", file.string(), text));
  }
  std::fprintf(stderr, "Запись на сервер %s: заказов %zu, строк журнала выгрузки %zu\n", shown.c_str(), rows.size(),
               log.size());
  // The server is contacted only after every row has passed the checks above.
  const auto server = MakePostgresRegistryStore(*to);
  server->Load(rows, log);
  const int64_t orders = server->CountRows(), lines = server->CountExportLog();
  // Counts are compared with what was read: 120 orders and 45 log lines must come back as 120 and
  // 45. Otherwise the configuration keeps its file registry.
  if (orders != static_cast<int64_t>(rows.size()) || lines != static_cast<int64_t>(log.size()))
    throw EKvfError(fmt::format("{}: после переноса заказов {} вместо {}, строк журнала {} вместо {}; конфигурация "
                                "не переключена",
                                server->Describe(), orders, rows.size(), lines, log.size()));
  TConfigStore store(TConfigStore::DefaultPath());
  // The raw URI is stored only here; every message and the JSON show the redacted form.
  store.WriteString(std::string(kConfigListKey) + "\\" + config.ConfigName, "KVFRegistry", *to);
  store.Save();
  std::fprintf(stderr, "Конфигурация %s работает с реестром на сервере %s; файл %s оставлен как копия\n",
               config.ConfigName.c_str(), shown.c_str(), file.c_str());
  // orders and exportLog are the server's own counts, equal to the file's by the check above.
  std::printf("%s\n", nlohmann::json{{"config", config.ConfigName},
                                     {"registry", shown},
                                     {"orders", orders},
                                     {"exportLog", lines},
                                     {"file", file.string()}}
                          .dump(2)
                          .c_str());
  return 0;
}

}  // namespace

int RunRegistry(const std::vector<std::string>& argv) {
  // Unlike kvf order, the verb here is a positional, so options may stand before it.
  const TArgs args(argv, {"config", "sort", "catalog", "to"}, {"json", "keep-files", "move-files"});
  if (args.Positional().empty()) throw TUsageError(kUsage);
  if (args.Value("catalog"))
    throw TUsageError("реестр принадлежит конфигурации: укажите --config ИМЯ, а не --catalog");
  const std::string verb = args.Positional()[0];
  const std::vector<std::string> rest(args.Positional().begin() + 1, args.Positional().end());
  // Migrate is handled before OpenCatalog and ConnectRegistry; it connects to the file registry on
  // its own.
  if (verb == "migrate") {
    if (!rest.empty()) throw TUsageError(kUsage);
    return Migrate(args);
  }
  if (args.Value("to")) throw TUsageError("--to только для kvf registry migrate");
  TOpenedCatalog catalog = OpenCatalog(args);
  const TkvfConfig& config = catalog.config;
  ConnectRegistry(*catalog.dm, config, false);
  const TConfigStore store(TConfigStore::DefaultPath());
  TkvfSetup& setup = Setup();
  // A missing setting counts as true and is placed in the shared setup that the window reads.
  setup.MoveToRecycled = store.ReadBool(kRegRoot, "MoveToRecycled").value_or(true);
  TRegistryWindow registry(config, setup);
  // Each order file the window relocates is named on stderr as "old -> new".
  registry.onMoved = [](const std::string& from, const std::string& to) {
    std::fprintf(stderr, "%s -> %s\n", from.c_str(), to.c_str());
  };

  if (verb == "list") {
    if (!rest.empty()) throw TUsageError(kUsage);
    if (const auto sort = args.Value("sort")) registry.Sort(SortOf(*sort));
    const std::vector<TRegistryRow> rows = registry.Rows();
    if (args.Flag("json")) {
      nlohmann::json out = nlohmann::json::array();
      TTable& t = registry.Table();
      // OrderFile is read raw from the table column for view row i, paired with rows[i]; the text
      // output uses the row's own file field instead.
      for (int i = 0; i < t.ViewCount(); ++i) {
        const TRegistryRow& r = rows[static_cast<size_t>(i)];
        out.push_back({{"No", r.no}, {"RegDate", r.regDate}, {"Customer", r.customer}, {"Object", r.object},
                       {"Address", r.address}, {"Phone", r.phone}, {"Cost", r.cost}, {"Currency", r.currency},
                       {"OrderFile", ValueAsString(t.ValueAt(i, "OrderFile"))}, {"Note", r.note}});
      }
      std::printf("%s\n", out.dump(2).c_str());
    } else {
      for (const TRegistryRow& r : rows)
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", r.no.c_str(), FormatDate(r.regDate).c_str(), r.customer.c_str(),
                    r.object.c_str(), r.cost.c_str(), r.file.c_str());
    }
    return 0;
  }
  if (verb == "add") {
    if (rest.empty()) throw TUsageError(kUsage);
    const int added = registry.RegisterFiles(rest);
    // Exits with 1 unless every file given was registered.
    return added == static_cast<int>(rest.size()) ? 0 : 1;
  }
  if (verb == "open" || verb == "refresh") {
    if (rest.size() != 1) throw TUsageError(kUsage);
    bool missing = false;
    // An unknown number has already been reported by RowsOf.
    if (RowsOf(registry, rest, missing).empty()) return 1;
    if (verb == "refresh") return registry.RefreshCurrentRow(false) ? 0 : 1;
    const auto file = registry.CurrentOrderFile();
    if (!file) return 1;
    std::printf("%s\n", file->c_str());
    return 0;
  }
  if (verb == "delete" || verb == "archive") {
    if (rest.empty()) throw TUsageError(kUsage);
    if (args.Flag("keep-files") && args.Flag("move-files")) throw TUsageError("--keep-files и --move-files вместе не задаются");
    bool missing = false;
    const std::vector<TBookmark> rows = RowsOf(registry, rest, missing);
    if (rows.empty()) return 1;
    bool done = false;
    if (verb == "archive") {
      done = registry.ArchiveRows(rows, false);
    } else {
      // --move-files forces moving and --keep-files forbids it; otherwise MoveToRecycled decides,
      // and it counts as true when unset.
      const bool move = args.Flag("move-files") || (!args.Flag("keep-files") && setup.MoveToRecycled);
      done = registry.DeleteRows(rows, false, move);
    }
    // Each number asked for is gone; other technologists may add and remove
    // other orders meanwhile, so the rows are looked for, not counted.
    for (const std::string& no : rest) {
      // A number still found counts as a failure. Only the first such number is named, because
      // done turns false after it; later ones only keep the exit code at 1. If the operation
      // itself returned false, none are named.
      if (!registry.Table().Locate({"No"}, {no}, true)) continue;
      if (done) ShowError(fmt::format("Заказ № {} остается в реестре", no));
      done = false;
    }
    // Exit 0 needs the operation done, no requested number left and none missing.
    return done && !missing ? 0 : 1;
  }
  if (verb == "clear") {
    if (!rest.empty()) throw TUsageError(kUsage);
    // An empty registry needs no clearing: exit 0 without calling Clear.
    if (!registry.HasRows()) return 0;
    return registry.Clear(false) ? 0 : 1;
  }
  throw TUsageError(kUsage);
}

}  // namespace kvf::cli
