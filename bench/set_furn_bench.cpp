// The fittings dialog's speed: dropping down the main complect list on the
// synthetic catalog (2 000 complects, each checked against the sash's sides),
// one preview refresh with the sketch drawn, and switching to the
// "Спецификация" tab of a two-sash position on the demo catalog; a
// position's 800 x 600 sketch as kvf writes it to PNG (drawn, then encoded
// by our writer; Qt's PNG writer beside it for comparison).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "catalog/catalog_files.h"
#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "core/png_writer.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "engine/order.h"
#include "engine/set_furn.h"
#include "sizing/sketch.h"
#include "sizing/ui/qt_canvas.h"
#include "synthetic_catalog.h"

namespace {

namespace fs = std::filesystem;
using namespace kvf;

// Creates the process's only QGuiApplication on first call and returns it on every later one. The
// offscreen platform is set before construction because the platform plugin is picked when the
// application is built. argc and argv are static because Qt keeps referring to them while the
// application lives. The application is never deleted.
QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "kvf_set_furn_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  return *app;
}

// Opens the catalog at a folder, installs its data module through SetDM and fills the order and
// setup defaults the positions below rely on.
struct TRun {
  TDM dm;
  TkvfOrder order;
  TkvfSetup setup;
  explicit TRun(const fs::path& dir) {
    dm.ConnectDatabase("KMDB_Catalog", dir);
    dm.OpenTables();
    // The destructor sets this back to null, so every use of the catalog must happen while this
    // TRun is alive.
    SetDM(&dm);
    LoadCurrencyRates(order.FCurrencyRates);
    order.FMaterial = 1;
    order.FFalzType = 101;
    order.FStulpType = 301;
    order.FFlugelType = 401;
    setup.DefProfWidth = setup.DefProfThickness = 70;
    order.FCurrencyID = 1;
  }
  ~TRun() {
    SetDM(nullptr);
  }
  // Builds a position on this run's order. Figure 2 gives FSashLayout 0 and any other figure gives
  // 2. X and Y split b so they always add up to b: b = 700 gives 350 and 350, and b = 1401 gives
  // 700 and 701.
  std::unique_ptr<TkvfConstruction> Position(int figure, int b, int h) {
    auto p = std::make_unique<TkvfConstruction>(&order);
    p->FSashLayout = figure == 2 ? 0 : 2;
    TOutlineParams params;
    params.B = b;
    params.H = h;
    params.X = b / 2;
    params.Y = b - b / 2;
    p->BuildOutlines(params, 201);
    p->FFurnSys = "1200";
    p->FProfSys = "P70";
    p->FFurnColor = "WH";
    return p;
  }
};

// Builds the demo catalog from the CSV sources into the temporary folder at the first call in each
// process. There is no check for an existing build, so each process rebuilds it once.
const fs::path& DemoDir() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "kvf_bench_demo";
    BuildCatalogFromCsv(fs::path(KVF_SOURCE_DIR) / "data/catalog", d);
    return d;
  }();
  return dir;
}

// Times only ListRows for complects against the first sash of a 700 x 1400 one-sash position. The
// offered counter is the row count from the last iteration.
void BM_MainComplectListLargeCatalog(benchmark::State& state) {
  const fs::path& dir = kvf::bench::SharedSyntheticCatalogDir();
  TRun run(dir);
  auto position = run.Position(0, 700, 1400);
  TListContext context;  // the synthetic complects are common ones (CommonGrp 0) of every material
  context.material = 1;
  size_t offered = 0;
  for (auto _ : state) offered = ListRows(TFurnList::Complect, context, position->FFlugel1.get()).size();
  state.counters["offered"] = static_cast<double>(offered);
}
BENCHMARK(BM_MainComplectListLargeCatalog)->Unit(benchmark::kMillisecond);

// The GUI application must exist before QPainter can draw text. Each iteration times a preview
// refresh plus a full redraw into a 480 x 400 image.
void BM_PreviewRefreshWithSketch(benchmark::State& state) {
  App();
  TRun run(DemoDir());
  auto position = run.Position(0, 700, 1400);
  TSetFurnController dialog(position.get(), run.setup);
  dialog.SetSlot(TSlot::Complect, "DK-L");
  QImage image(480, 400, QImage::Format_RGB32);
  // The painter and canvas are created inside the loop, so each painter ends before the next fill
  // clears the image.
  for (auto _ : state) {
    dialog.RefreshPreview();
    image.fill(Qt::white);
    QPainter painter(&image);
    TQtCanvas canvas(painter);
    DrawSketch(dialog.Preview(), canvas, 4, 4, 476, 396, 1, AllSizeGridOptions());
  }
}
BENCHMARK(BM_PreviewRefreshWithSketch)->Unit(benchmark::kMillisecond);

// A console user interface is installed for the whole run and removed at its end. The position has
// two sashes (figure 2 gives layout 0). A complect is set on the first sash, then SwitchSash(1)
// selects the other sash, which gets its own complect.
void BM_SpecificationTabTwoSashes(benchmark::State& state) {
  TConsoleUserInterface quiet;
  SetUserInterface(&quiet);
  TRun run(DemoDir());
  auto position = run.Position(2, 1400, 1400);
  TSetFurnController dialog(position.get(), run.setup);
  dialog.SetSlot(TSlot::Complect, "DK-STULP-L");
  dialog.SwitchSash(1);
  dialog.SetSlot(TSlot::Complect, "ST-P-R");
  size_t rows = 0;
  for (auto _ : state) {
    const auto spec = dialog.OpenSpecification();
    // An empty result means the specification was refused; the benchmark is then marked failed and
    // reports zero rows.
    if (!spec) state.SkipWithError("the choice was refused");
    rows = spec ? spec->size() : 0;
  }
  state.counters["rows"] = static_cast<double>(rows);
  SetUserInterface(nullptr);
}
BENCHMARK(BM_SpecificationTabTwoSashes)->Unit(benchmark::kMillisecond);

// kvf's sketch of a calculated one-sash window: drawing, then the PNG.
QImage DrawnSketch(TRun& run) {
  auto position = run.Position(0, 700, 1400);
  // The systems and color repeat those that Position sets, and the complect, handle and dorn type
  // fill the first sash, so the sketch is drawn for a fully chosen fitting.
  TkvfFittingsChoice choice;
  choice.FFurnSys = "1200";
  choice.FProfSys = "P70";
  choice.FFurnColor = "WH";
  choice.FFalzType = 101;
  choice.FFlugelType = 401;
  choice.sash1.FComplect = "DK-L";
  choice.sash1.FHandle = "HW-STD";
  choice.sash1.FDornType = 201;
  position->SetFittings(choice);
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Antialiasing is switched on so the timing covers the same drawing quality as the written PNG.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  TQtCanvas canvas(painter);
  canvas.Font.Height = 13;
  DrawSketch(*position, canvas, 0, 0, 800, 600, 1, AllSizeGridOptions());
  return image;
}

// DrawnSketch builds a new position and applies the fittings on every call, so this time covers
// SetFittings as well as drawing. DoNotOptimize keeps the returned image from being discarded.
void BM_SketchDraw(benchmark::State& state) {
  App();
  TRun run(DemoDir());
  for (auto _ : state) benchmark::DoNotOptimize(DrawnSketch(run));
}
BENCHMARK(BM_SketchDraw)->Unit(benchmark::kMillisecond);

// The image is drawn once outside the loop, so only EncodePng is timed. The stride is passed in
// pixels: Format_RGB32 uses 4 bytes per pixel, so a bytesPerLine of 3200 for an 800-wide image
// gives 800.
void BM_SketchPng(benchmark::State& state) {
  App();
  TRun run(DemoDir());
  const QImage image = DrawnSketch(run);
  size_t bytes = 0;
  for (auto _ : state)
    bytes = EncodePng(reinterpret_cast<const uint32_t*>(image.constBits()), image.width(), image.height(),
                      static_cast<size_t>(image.bytesPerLine()) / 4)
                .size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SketchPng)->Unit(benchmark::kMillisecond);

// A fresh QByteArray and QBuffer are created in each iteration, so the bytes counter is one PNG's
// size and does not grow across iterations.
void BM_SketchQtPng(benchmark::State& state) {
  App();
  TRun run(DemoDir());
  const QImage image = DrawnSketch(run);
  qint64 bytes = 0;
  for (auto _ : state) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    bytes = data.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SketchQtPng)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main(), which runs every benchmark registered above.
BENCHMARK_MAIN();
