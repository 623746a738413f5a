// Start-up benchmarks of korvane on the offscreen platform:
//   the start from the configuration choice to the main window shown with its
//   posted start-up actions done (registry, presentation, currency rates; the
//   dialogs answered at once), on the demo catalog;
//   opening the catalog browser on the synthetic catalog of 100 000 articles,
//   up to its first paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "app/ui/catalog_browser.h"
#include "app/ui/main_form.h"
#include "catalog/catalog_files.h"
#include "catalog/dm.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/posted_actions.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "synthetic_catalog.h"

namespace {

namespace fs = std::filesystem;
using namespace kvf;

// Creates one QApplication per process on the first call and never deletes it. The argc and argv
// are static because QApplication keeps referring to them after construction. QT_QPA_PLATFORM is
// set before the constructor so the offscreen platform plugin is the one loaded.
QApplication& App() {
  static int argc = 1;
  static char name[] = "kvf_app_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The demo configuration in a folder of its own: catalog, settings, server folders.
const fs::path& DemoDir() {
  // Builds the folder once per process. The catalog database is built from the CSV sources only
  // when its sqlite file is missing, so later runs reuse it. The ini file is copied over on every
  // first call.
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "kvf_bench_demo";
    fs::create_directories(d / "catalog");
    if (!fs::exists(d / "catalog" / "kvfcatalog.sqlite"))
      BuildCatalogFromCsv(fs::path(KVF_SOURCE_DIR) / "data" / "catalog", d / "catalog");
    fs::copy_file(fs::path(KVF_SOURCE_DIR) / "data" / "demo" / "KVFurniture.ini", d / "catalog" / "KVFurniture.ini",
                  fs::copy_options::overwrite_existing);
    // Writes a configuration named Demo under the configuration list key. Its catalog, server,
    // report and temp folders all lie inside this folder, so start-up finds and uses only files
    // made here.
    TConfigStore store(d / "registry.json");
    const std::string key = std::string(kConfigListKey) + "\\Demo";
    store.WriteString(key, "KVFCatalogDir", (d / "catalog").string());
    store.WriteString(key, "KVFServerName", (d / "server").string());
    store.WriteString(key, "KVFReportDir", (d / "reports").string());
    store.WriteString(key, "KVFTempDir", (d / "temp").string());
    store.Save();
    return d;
  }();
  return dir;
}

// Answers every start-up request without a user. The chooser takes the preselected name, splash
// and title calls do nothing, and the main form it creates is kept in `main` for the benchmark to
// show and destroy.
class TBenchHost : public TStartUpHost {
 public:
  TBenchHost(TStartUpContext& c, TPostedActions& posted) : c_(c), posted_(posted) {}
  std::optional<std::string> ChooseConfig(const std::vector<std::string>& names, int selected) override {
    // Relies on `selected` being a valid index into names; there is no bounds check.
    return names[static_cast<size_t>(selected)];
  }
  void ShowSplash() override {}
  void SplashStatus(const std::string&) override {}
  void SplashProgress(int) override {}
  void CloseSplash() override {}
  void SetApplicationTitle(const std::string&) override {}
  TMainController& CreateMainWindow() override {
    main = std::make_unique<TMainForm>(c_.config, c_.setup, c_.store, posted_, c_.programDir);
    // Every dialog that goes through this hook is answered false at once, so no dialog waits for
    // input during a timed round.
    main->dialogHook = [](TMainDialog) { return false; };
    return main->Controller();
  }
  std::unique_ptr<TMainForm> main;

 private:
  TStartUpContext& c_;
  TPostedActions& posted_;
};

// The timed part of each round is a new store, configuration, setup and DM, then RunStartUp,
// showing the form, one event pass and the posted actions. FinishRun and the teardown are kept out
// of the time.
void BM_ColdStart(benchmark::State& state) {
  App();
  const fs::path dir = DemoDir();
  TConsoleUserInterface quiet;
  // Prompts go to a console interface for the whole benchmark; it is unset after the loop, before
  // `quiet` is destroyed.
  SetUserInterface(&quiet);
  for (auto _ : state) {
    TPostedActions posted;
    TConfigStore store(dir / "registry.json");
    TkvfConfig config;
    TkvfSetup setup;
    TDM dm;
    // The global DM points at this round's local `dm` and is cleared, while timing is paused,
    // before `dm` goes out of scope.
    SetDM(&dm);
    TStartUpContext context{{"korvane"}, config, setup, store, dm, dir.string(), [] { return 1; }, Today()};
    TBenchHost host(context, posted);
    if (!RunStartUp(host, context)) state.SkipWithError("start-up failed");
    host.main->ShowInState();
    QApplication::processEvents();  // the first paint
    // Runs the posted start-up actions after the first paint, in the order a running application
    // reaches them.
    posted.Dispatch();
    state.PauseTiming();
    FinishRun(&host.main->Controller(), context);
    host.main.reset();
    SetDM(nullptr);
    // Deletes the file that LastCurrencyUpdateFile names for the server folder, so each round
    // starts from the same files rather than from what the previous round left.
    fs::remove(LastCurrencyUpdateFile(config.ServerDir, dir.string()));
    state.ResumeTiming();
  }
  SetUserInterface(nullptr);
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond);

// The DM is connected and its tables opened once, outside the time. Each round builds a browser on
// the catalog table at 1366x768, shows it, runs one event pass and grabs it. The browser is
// destroyed inside the timed round.
void BM_OpenCatalogBrowser(benchmark::State& state) {
  App();
  const fs::path& dir = kvf::bench::SharedSyntheticCatalogDir();
  TDM dm;
  dm.ConnectDatabase("KMDB_Catalog", dir);
  dm.OpenTables();
  for (auto _ : state) {
    TCatalogBrowserForm browser(dm.T_Catalog, QRect(0, 0, 1366, 768));
    browser.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(browser.grab());  // painted once
  }
}
BENCHMARK(BM_OpenCatalogBrowser)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
