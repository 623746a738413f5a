// The order window on an order of 1 000 positions (demo catalog, offscreen):
// opening it (the file read, the list filled, the first sketch drawn),
// recalculating every position, and one sketch repaint when the selection moves.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <filesystem>

#include "catalog/catalog_files.h"
#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "core/configuration.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "engine/order.h"
#include "engine/set_furn.h"
#include "orders/new_position.h"
#include "orders/ui/order_form.h"

namespace {

namespace fs = std::filesystem;
using namespace kvf;

// One QApplication per process, created on the offscreen platform. Its argc and argv are static
// because the application keeps referring to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "kvf_order_window_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Declines every save, file choice and open request, so the order form never opens a dialog or
// another window.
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

// Confirms every question with yes; the other prompts keep the console behaviour.
class TYesUi : public TConsoleUserInterface {
 public:
  bool AskConfirm(const std::string&, bool) override { return true; }
};

// Holds the shared folder, DM, configuration and user interface for all three benchmarks. The
// catalog and the order file are made only when absent, so a change to WriteOrder takes effect
// only after the file in this folder is deleted.
struct TFixture {
  fs::path dir = fs::temp_directory_path() / "kvf_bench_order_window";
  TDM dm;
  TkvfConfig config;
  TYesUi ui;
  std::string file;
  TFixture() {
    App();
    SetUserInterface(&ui);
    fs::create_directories(dir / "catalog");
    if (!fs::exists(dir / "catalog" / "kvfcatalog.sqlite"))
      BuildCatalogFromCsv(fs::path(KVF_SOURCE_DIR) / "data/catalog", dir / "catalog");
    dm.ConnectDatabase("KMDB_Catalog", dir / "catalog");
    dm.ConnectDatabase("KMDB_Registry", dir / "registry");
    dm.OpenTables();
    // Installs `dm` as the global DM until the fixture is destroyed at process exit.
    SetDM(&dm);
    config.ServerDir = (dir / "server").string();
    // Fills the configuration's other folders from ServerDir.
    DeriveFolders(config);
    // These defaults go into the global Setup() that the forms below receive, so every benchmark
    // sees the same 1200/P70 white turn-tilt defaults.
    TkvfSetup& setup = Setup();
    setup.DefFurnSys = "1200";
    setup.DefProfSys = "P70";
    setup.DefHandle = "HW-STD";
    setup.DefFalzType = 101;
    setup.DefStulpFalzType = 301;
    setup.DefFlugelType = 401;
    setup.DefDornType = 201;
    setup.DefProfWidth = setup.DefProfThickness = 70;
    setup.CurCurrency = 1;
    setup.AutoReg = false;
    file = (dir / "order1000.kfo370").string();
    if (!fs::exists(file)) WriteOrder();
  }
  ~TFixture() {
    SetDM(nullptr);
    SetUserInterface(nullptr);
  }
  // Makes one position through the new-position dialog and the fittings controller with complect
  // DK-L. It then pushes 1000 copies numbered 1000 to 1999. `first` itself is never pushed, so the
  // file holds exactly 1000 positions.
  void WriteOrder() {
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
    order.FCurrencyID = 1;
    auto first = order.NewPosition();
    TNewPosition dialog(order, 0);
    dialog.Apply(order, *first);
    TSetFurnController fittings(first.get(), Setup());
    fittings.SetSlot(TSlot::Complect, "DK-L");
    fittings.Ok();
    for (int i = 0; i < 1000; ++i) {
      auto p = order.NewPosition();
      p->CopyFrom(*first);
      p->FPosNo = std::to_string(1000 + i);
      order.Positions.push_back(std::move(p));
    }
    order.FOrderNo = "BENCH";
    order.SaveToFile(file);
  }
};

// Built on the first call. Each benchmark calls it before its loop, so the setup cost stays out of
// the time.
TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

// Each round times building a form, reading the 1000-position file, filling the list and painting
// it with the first sketch.
void BM_OpenOrderWindow1000Positions(benchmark::State& state) {
  TFixture& f = Fixture();
  TFrame frame;
  for (auto _ : state) {
    TOrderForm form(frame, f.config, Setup(), f.dir.string());
    form.OpenFile(f.file);
    form.resize(1000, 600);
    benchmark::DoNotOptimize(form.grab());  // list and first sketch painted
  }
}
BENCHMARK(BM_OpenOrderWindow1000Positions)->Unit(benchmark::kMillisecond);

// The order is opened once; each round recalculates all 1000 positions of the same open order.
void BM_Recalc1000Positions(benchmark::State& state) {
  TFixture& f = Fixture();
  TFrame frame;
  TOrderForm form(frame, f.config, Setup(), f.dir.string());
  form.OpenFile(f.file);
  for (auto _ : state) benchmark::DoNotOptimize(form.Logic().Recalc());
}
BENCHMARK(BM_Recalc1000Positions)->Unit(benchmark::kMillisecond);

// `row++ % 1000` walks the list and wraps, so the current item changes every round. For example,
// round 1001 selects row 0 again after row 999.
void BM_SketchRepaintOnSelection(benchmark::State& state) {
  TFixture& f = Fixture();
  TFrame frame;
  TOrderForm form(frame, f.config, Setup(), f.dir.string());
  form.OpenFile(f.file);
  form.resize(1000, 600);
  form.show();
  int row = 0;
  for (auto _ : state) {
    form.List()->setCurrentItem(form.List()->topLevelItem(row++ % 1000));
    benchmark::DoNotOptimize(form.grab());
  }
}
BENCHMARK(BM_SketchRepaintOnSelection)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
