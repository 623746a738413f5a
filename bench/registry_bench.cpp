// The registry and selections at a firm's scale (offscreen): the registry
// window opening on 100 000 orders, switching its ordering, registering one
// more order; the material summary of a selection of 200 orders x 10 positions.
// With KVF_BENCH_PG=postgresql://… the registry is that server's (filled with
// the 100 000 orders when empty): scripts/with-postgres gives a throwaway one,
//   scripts/with-postgres sh -c 'KVF_BENCH_PG="$KVF_TEST_PG" build-bench/bench/kvf_registry_bench'
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <fmt/format.h>

#include "catalog/catalog_files.h"
#include "storage/database.h"
#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "catalog/ui/grid_view.h"
#include "core/configuration.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "engine/order.h"
#include "engine/set_furn.h"
#include "orders/new_position.h"
#include "orders/registry.h"
#include "orders/registry_store.h"
#include "orders/registry_window.h"
#include "orders/selection.h"
#include "orders/selection_window.h"
#include "orders/ui/order_list_form.h"

namespace {

namespace fs = std::filesystem;
using namespace kvf;

// One QApplication per process on the offscreen platform; static argc and argv outlive it.
QApplication& App() {
  static int argc = 1;
  static char name[] = "kvf_registry_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Declines every save, file choice and open request, so the registry form opens no dialog or other
// window.
class TFrame : public TDocumentFrame {
 public:
  bool SaveDocument(TDocumentWindow&) override { return false; }
  bool SaveDocumentAs(TDocumentWindow&) override { return false; }
  std::optional<std::string> ChooseSaveName(TDocumentWindow&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> ChooseOrderFile() override { return std::nullopt; }
  std::optional<TFileChoice> ChooseFiles(const TFileDialogSpec&) override { return std::nullopt; }
  bool OpenDocument(TDocKind, const std::string&) override { return false; }
  void SetStatusText(int, const std::string&) override {}
  void DocumentStateChanged() override {}
};

// Selection window host that declines the properties dialog and every save, and ignores each Post,
// so AddOrder runs without a user.
class TQuietHost : public TSelectionWindowHost {
 public:
  bool RunPropertiesDialog(TkvfOrderSelection&, bool&) override { return false; }
  std::optional<std::string> ChooseSaveName(const std::string&) override { return std::nullopt; }
  bool SaveThroughFrame(bool) override { return false; }
  void Post(int) override {}
};

// Puts the registry on the server named by KVF_BENCH_PG, or else in a local SQLite file under
// RegistryDir. It fills 100 000 rows only once: on a server only when the table is empty, locally
// only when the file did not exist before connecting.
struct TFixture {
  fs::path dir = fs::temp_directory_path() / "kvf_bench_registry";
  TDM dm;
  TConsoleUserInterface quiet;
  TFixture() {
    App();
    SetUserInterface(&quiet);
    Setup().CurCurrency = 1;  // a new selection's currency
    fs::create_directories(dir / "catalog");
    if (!fs::exists(dir / "catalog" / "kvfcatalog.sqlite"))
      BuildCatalogFromCsv(fs::path(KVF_SOURCE_DIR) / "data/catalog", dir / "catalog");
    Config().ServerDir = (dir / "server").string();
    DeriveFolders(Config());
    fs::create_directories(Config().OrdersDir);
    const char* server = std::getenv("KVF_BENCH_PG");
    Config().RegistryUri = server ? server : "";
    // Taken before ConnectRegistry, so it reflects what earlier runs left on disk, whatever
    // connecting does to the file.
    const bool fresh = !fs::exists(fs::path(Config().RegistryDir) / "kvfregistry.sqlite");
    dm.ConnectDatabase("KMDB_Catalog", dir / "catalog");
    SetDM(&dm);
    ConnectRegistry(dm, Config(), false);
    dm.OpenTables();
    // A server is filled through the registry store's Load; a local file is filled by direct SQL
    // in FillRegistry. Both use the same row values.
    if (server && CurrentRegistry().CountRows() == 0) {
      std::vector<TRegistryEntry> rows;
      for (int i = 0; i < 100000; ++i) rows.push_back(Row(i));
      CurrentRegistry().Load(rows, {});
    } else if (!server && fresh) {
      FillRegistry();
    }
    // Copies the rows into the view once, so the benchmarks below start from a loaded view.
    ReloadRegistryView();  // as korvane's start-up does: a server's rows copied once
  }
  // Entry i is the same in every run. For example, i=3 gives no "Z-000003", date 46003, customer
  // "Заказчик 23757" (3 x 7919), object "Объект 3" and cost 1003. These match the values
  // FillRegistry binds.
  static TRegistryEntry Row(int i) {
    TRegistryEntry e;
    e.no = fmt::format("Z-{:06}", i);
    e.regDate = 46000.0 + i % 700;
    e.customer = fmt::format("Заказчик {}", (i * 7919) % 100000);
    e.object = fmt::format("Объект {}", i % 5000);
    e.cost = 1000.0 + i % 9000;
    e.currency = 1;
    e.orderFile = fmt::format("%Z-{:06}.kfo370", i);
    return e;
  }
  ~TFixture() {
    SetDM(nullptr);
    SetUserInterface(nullptr);
  }
  // Inserts all 100 000 rows in one transaction with one prepared statement that is reset before
  // each row. The currency is the literal 1 in the SQL.
  void FillRegistry() {
    TDatabase& db = *dm.DB_Registry();
    TDatabase::TTransaction tx(db);
    auto insert = db.Prepare(
        "INSERT INTO \"OrderLst\" (\"No\", \"RegDate\", \"Customer\", \"Object\", \"Cost\", \"Currency\", "
        "\"OrderFile\") VALUES (?, ?, ?, ?, ?, 1, ?)");
    for (int i = 0; i < 100000; ++i) {
      insert.Reset();
      insert.BindAll({fmt::format("Z-{:06}", i), 46000.0 + i % 700, fmt::format("Заказчик {}", (i * 7919) % 100000),
                      fmt::format("Объект {}", i % 5000), 1000.0 + i % 9000, fmt::format("%Z-{:06}.kfo370", i)});
      insert.Step();
    }
    tx.Commit();
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

// Each round builds the list form over the 100 000 registry rows and paints its first screen.
void BM_RegistryWindowOpens100000(benchmark::State& state) {
  Fixture();
  TFrame frame;
  for (auto _ : state) {
    TOrderListForm form(frame, Config(), Setup());
    form.resize(900, 600);
    benchmark::DoNotOptimize(form.grab());
  }
}
BENCHMARK(BM_RegistryWindowOpens100000)->Unit(benchmark::kMillisecond);

// A server's registry copied anew: at start-up, and in an open window after
// another technologist's change (nothing to do for the SQLite file).
void BM_RegistryServerRowsCopied100000(benchmark::State& state) {
  Fixture();
  for (auto _ : state) ReloadRegistryView();
}
BENCHMARK(BM_RegistryServerRowsCopied100000)->Unit(benchmark::kMillisecond);

// One order registered, then the open window's rows brought up to date (on a
// server only that row is read again).
void BM_RegistryOneChangeShown100000(benchmark::State& state) {
  Fixture();
  TRegistryStore& registry = CurrentRegistry();
  // Static so the counter keeps growing across repeated runs of this function in one process.
  // Together with the process id, each entry number is new, for example "CH-<pid>-0", then
  // "CH-<pid>-1".
  static int n = 0;  // the function runs more than once
  for (auto _ : state) {
    TRegistryEntry e = TFixture::Row(0);
    e.no = fmt::format("CH-{}-{}", ::getpid(), n++);
    try {
      // An exception from the write ends the benchmark with its message instead of letting it
      // escape the benchmark library.
      registry.Write([&] { registry.Put({}, e); });
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
    ReloadRegistryView(true);
  }
}
BENCHMARK(BM_RegistryOneChangeShown100000)->Unit(benchmark::kMillisecond);

// The form is built once. Each round cycles Date, Customer, Object, No, so every round changes the
// ordering from the one before.
void BM_RegistrySortSwitch(benchmark::State& state) {
  Fixture();
  TFrame frame;
  TOrderListForm form(frame, Config(), Setup());
  form.resize(900, 600);
  int i = 0;
  const TRegistrySort sorts[] = {TRegistrySort::Date, TRegistrySort::Customer, TRegistrySort::Object, TRegistrySort::No};
  for (auto _ : state) {
    form.Logic().Sort(sorts[i++ % 4]);
    benchmark::DoNotOptimize(form.grab());  // the first screen of the new order painted
  }
}
BENCHMARK(BM_RegistrySortSwitch)->Unit(benchmark::kMillisecond);

void BM_RegisterOneOrder(benchmark::State& state) {
  Fixture();
  // On the local file only, rows that earlier runs registered (numbers starting NEW-) are deleted,
  // so the table does not grow from run to run. A server keeps them.
  if (Config().RegistryUri.empty())
    Fixture().dm.DB_Registry()->Exec("DELETE FROM \"OrderLst\" WHERE \"No\" LIKE 'NEW-%'");  // earlier runs
  // As on a save with the registry window open: the table stays open.
  if (!Fixture().dm.T_OrderList.Active()) Fixture().dm.T_OrderList.Open();
  // The order has only a customer set; each round changes its number, so every registration adds a
  // new row.
  TkvfOrder order;
  order.FCustomer = "Новый заказчик";
  int n = 0;
  for (auto _ : state) {
    order.FOrderNo = fmt::format("NEW-{}-{}", ::getpid(), n++);
    RegisterOrder(order, (fs::path(Config().OrdersDir) / (order.FOrderNo + ".kfo370")).string(), {}, Config().OrdersDir,
                  true);
  }
}
BENCHMARK(BM_RegisterOneOrder)->Unit(benchmark::kMillisecond);

// Makes 200 order files of 10 positions and a selection holding them only when week.kfs370 is
// absent. The timed loop then only collects the loaded selection's materials.
void BM_SelectionMaterials200x10(benchmark::State& state) {
  Fixture();
  const fs::path selectionFile = Fixture().dir / "week.kfs370";
  TkvfOrderSelection selection;
  if (!fs::exists(selectionFile)) {
    TkvfOrder order;
    order.FMaterial = 1;
    order.FFalzType = 101;
    order.FStulpType = 301;
    order.FFlugelType = 401;
    order.FDornType = 201;
    order.FFurnSys = "1200";
    order.FProfSys = "P70";
    order.FFurnColor = "WH";
    order.FCurrencyID = 1;
    LoadCurrencyRates(order.FCurrencyRates);
    for (int p = 0; p < 10; ++p) {
      auto position = order.NewPosition();
      TNewPosition dialog(order, 0);
      // Position widths run 600, 620, … 780 (p=9 gives 600 + 180), so the ten positions differ.
      dialog.SetB(600 + 20 * p);
      dialog.Apply(order, *position);
      TSetFurnController fittings(position.get(), Setup());
      fittings.SetSlot(TSlot::Complect, "DK-L");
      fittings.Ok();
      order.Positions.push_back(std::move(position));
    }
    TQuietHost host;
    TSelectionWindow window(host, Config(), Setup());
    for (int o = 0; o < 200; ++o) {
      // The same order object is saved 200 times under numbers S-000 to S-199, each to its own
      // file, which is added to the selection.
      order.FOrderNo = fmt::format("S-{:03}", o);
      const std::string file = (fs::path(Config().OrdersDir) / (order.FOrderNo + ".kfo370")).string();
      order.SaveToFile(file);
      window.AddOrder(file);
    }
    window.Selection().SaveToFile(selectionFile.string());
  }
  selection.LoadFromFile(selectionFile.string());
  size_t lines = 0;
  for (auto _ : state) {
    TkvfMatList list;
    selection.CollectMaterials(list);
    lines = list.size();
  }
  // "items" is the selection's Count() and "lines" the size of the material list from the last
  // round.
  state.counters["items"] = selection.Count();
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SelectionMaterials200x10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
