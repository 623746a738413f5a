// kvf selection: the selection file as JSON and back, its material summary and
// the refresh of its items from the order files.
#include <cstdio>
#include <optional>
#include <fmt/format.h>

#include "cli/catalog_access.h"
#include "cli/command.h"
#include "cli/document_io.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/setup.h"
#include "orders/order_json.h"
#include "orders/selection_window.h"
#include <filesystem>

namespace kvf::cli {
namespace {

// OrdersDir for the items' "%" references: --orders DIR, else the configuration's.
void SetOrdersDir(const TArgs& args, const TkvfOrderSelection& selection) {
  // --orders wins outright; the configuration store is never read.
  if (const auto dir = args.Value("orders")) {
    Config().OrdersDir = NormalizeDir(*dir);
    return;
  }
  const TConfigStore store(TConfigStore::DefaultPath());
  std::string name = args.Value("config").value_or("");
  // Without --config, the store's DefaultConfig entry under kConfigListKey names the
  // configuration.
  if (name.empty()) name = store.ReadString(kConfigListKey, "DefaultConfig").value_or("");
  if (!name.empty()) {
    // Only the server folder comes from the store. DeriveFolders works out the rest from it, and
    // OrdersDir is then checked.
    Config().ServerDir =
        NormalizeDir(store.ReadString(std::string(kConfigListKey) + "\\" + name, "KVFServerName").value_or(""));
    DeriveFolders(Config());
  }
  // An empty OrdersDir is an error only when some item's order file starts with '%'. Items with
  // full paths need no folder.
  if (!Config().OrdersDir.empty()) return;
  for (const auto& item : selection.Items)
    if (!item->FOrderFile.empty() && item->FOrderFile[0] == '%')
      throw EKvfError(fmt::format("Папка заказов не задана, а позиция {} заказа {} ссылается на нее ({}): "
                                  "укажите --orders ПАПКА или --config ИМЯ",
                                  item->FPosNo, item->FOrderNo, item->FOrderFile));
}

// Names every item that could not be reached; true when there was none.
bool ReportMissing(const std::vector<std::string>& missing) {
  // Every missing entry is printed before the result is returned, so all of them reach stderr.
  for (const std::string& m : missing) std::fprintf(stderr, "Не найдено: %s\n", m.c_str());
  return missing.empty();
}

// The selection window's rules without a window: no dialogs, nothing posted.
class TQuietSelectionHost : public TSelectionWindowHost {
 public:
  // Each dialog or save question is declined and posts are dropped, so the window's logic runs
  // unattended.
  bool RunPropertiesDialog(TkvfOrderSelection&, bool&) override { return false; }
  std::optional<std::string> ChooseSaveName(const std::string&) override { return std::nullopt; }
  bool SaveThroughFrame(bool) override { return false; }
  void Post(int) override {}
};

int AddOrders(const TArgs& args) {
  // The selection file plus at least one order file.
  args.ExpectPositional(2, 1000000,
                        "kvf selection add ВЫБОРКА.kfs370 ЗАКАЗ.kfo370... [--number НОМЕР] [--name ТЕКСТ] [--config ИМЯ]");
  // Rejected because the items must resolve through the configuration's orders folder.
  if (args.Value("catalog"))
    throw TUsageError("выборка ссылается на заказы папки заказов конфигурации: укажите --config ИМЯ, а не --catalog");
  TOpenedCatalog catalog = OpenCatalog(args);  // the rates of a new selection
  Config() = catalog.config;
  TQuietSelectionHost host;
  TSelectionWindow window(host, Config(), Setup());
  const std::string file = args.Positional()[0];
  // Read, add and write under the selection's lock: another writer's additions are not lost.
  const TFileLock lock(file);
  std::error_code ec;
  // A file that does not exist starts a new selection. An existing one that fails to open ends the
  // command with 1, and nothing is written.
  if (std::filesystem::exists(file, ec) && !window.OpenSelection(file)) return 1;  // the load said why
  // The number and name override whatever was loaded.
  if (const auto number = args.Value("number")) window.Selection().FSelectionNo = *number;
  if (const auto name = args.Value("name")) window.Selection().FSelName = *name;
  bool failed = false;
  for (size_t i = 1; i < args.Positional().size(); ++i)
    if (window.AddOrder(args.Positional()[i]) < 0) failed = true;
  // The file is saved even after failures, while the exit code reports them.
  window.Selection().SaveToFile(file);
  return failed ? 1 : 0;
}

}  // namespace

int RunSelection(const std::vector<std::string>& argv) {
  if (argv.empty()) throw TUsageError("использование: kvf selection dump | from-json | materials | refresh | add");
  const std::string& verb = argv[0];
  // The verb is removed before parsing, so Positional()[0] is the first argument after it.
  const TArgs args({argv.begin() + 1, argv.end()}, {"catalog", "config", "orders", "number", "name"},
                   {"no-convert", "force", "write", "csv", "json", "update-included"});
  if (verb == "add") return AddOrders(args);
  if (verb == "dump") {
    args.ExpectPositional(1, 1, "kvf selection dump FILE");
    TkvfOrderSelection selection;
    LoadSelection(args.Positional()[0], args, selection);
    PrintJson(SelectionToJson(selection));
    return 0;
  }
  if (verb == "from-json") {
    args.ExpectPositional(2, 2, "kvf selection from-json JSON OUT [--force]");
    const TJson j = ReadJsonFile(args.Positional()[0]);
    // The overwrite check happens before anything is parsed or written.
    CheckOverwrite(args.Positional()[1], args);
    TkvfOrderSelection selection;
    SelectionFromJson(j, selection);
    selection.SaveToFile(args.Positional()[1]);
    return 0;
  }
  if (verb == "materials") {
    args.ExpectPositional(1, 1, "kvf selection materials ФАЙЛ [--orders ПАПКА] [--catalog ПАПКА | --config ИМЯ] [--csv | --json]");
    const TMaterialFormat format = MaterialFormat(args);
    TkvfOrderSelection selection;
    LoadSelection(args.Positional()[0], args, selection);
    // The orders folder must be set before materials are collected, so '%' references resolve.
    SetOrdersDir(args, selection);
    TOpenedCatalog catalog = OpenCatalog(args);
    TkvfMatList list;
    std::vector<std::string> missing;
    selection.CollectMaterials(list, &missing);
    // If any item is missing, no materials are printed at all and the exit code is 1.
    if (!ReportMissing(missing)) {
      std::fprintf(stderr, "Материалы не выведены: не все позиции выборки найдены\n");
      return 1;
    }
    PrintMaterials(list, format, true, {selection.FCurrencyID, selection.FNDSTax, Setup().TotalNDS});
    return 0;
  }
  if (verb == "refresh") {
    args.ExpectPositional(1, 1, "kvf selection refresh FILE [--orders DIR] [--update-included] [--write]");
    const std::string file = args.Positional()[0];
    std::optional<TFileLock> lock;
    // The lock is taken only with --write and is held from the load through the save.
    if (args.Flag("write")) lock.emplace(file);
    TkvfOrderSelection selection;
    LoadSelection(file, args, selection);
    SetOrdersDir(args, selection);
    std::vector<std::string> missing;
    selection.RefreshItems(args.Flag("update-included"), &missing);
    if (args.Flag("write")) selection.SaveToFile(file);
    PrintJson(SelectionToJson(selection));
    // The JSON is printed, and with --write saved, even when items are missing; only the exit code
    // reports them.
    return ReportMissing(missing) ? 0 : 1;
  }
  throw TUsageError("неизвестная команда: kvf selection " + verb);
}

}  // namespace kvf::cli
