// Report benchmarks: a material-list-like report of 4 000 rows (about 100 A4
// pages) measured with Qt, built, and written to PDF; and the demo fittings
// list and material list of a 500-position order on the demo catalog.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <sys/resource.h>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>

#include "catalog/catalog_files.h"
#include "catalog/dm.h"
#include "core/setup.h"
#include "engine/order.h"
#include "reports/binding.h"
#include "reports/builder.h"
#include "reports/text_layout.h"
#include "reports/ui/qt_render.h"
#include "reports/ui/report_run.h"

namespace {

// A QGuiApplication is enough for the measuring and PDF code here. The offscreen platform is used
// unless QT_QPA_PLATFORM is already set, so a run can pick another platform from its environment.
void App() {
  static int argc = 1;
  static char name[] = "kvf_report_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// Serves the same `rows` rows for every dataset name. First resets the cursor, Next advances it,
// and Eof is true once it reaches `rows`. Values come from the cursor: cursor 905 gives FArticle
// "G-1005", Name ending "вариант 2" and FCost 1239.5. Other names and every function call return
// false.
class TLinesHost : public kvf::TReportHost {
 public:
  int rows = 4000, cursor = 0;
  void First(const std::string&) override { cursor = 0; }
  void Next(const std::string&) override { ++cursor; }
  bool Eof(const std::string&) override { return cursor >= rows; }
  bool GetVariable(const std::string& name, kvf::TExprValue& value) override {
    if (name == "FArticle") value = "G-" + std::to_string(1000 + cursor % 900);
    else if (name == "Name") value = "Привод поворотно-откидной, ширина 1600 мм, серебро, вариант " + std::to_string(cursor % 7);
    else if (name == "FCost") value = 1234.5 + cursor % 100;
    else return false;
    return true;
  }
  bool CallFunction(const std::string&, const std::vector<kvf::TExprArg>&, kvf::TExprValue&) override { return false; }
};

// Builds a header repeated on each page, a data band over frdOrderMatList named Lines, a closing
// total and a page footer with the page count and each page's sum of FCost. The columns 30 + 120 +
// 40 fill the 190-wide line.
kvf::TReportTemplate MaterialList() {
  using namespace kvf;
  TReportTemplate t;
  // Every object is 5 high with a bottom frame line and sits in 6-high bands.
  auto text = [](const char* s, double x, double w, THAlign align = THAlign::Left) {
    TReportObject o;
    o.text = s;
    o.x = x;
    o.width = w;
    o.height = 5;
    o.hAlign = align;
    o.frame.bottom = true;
    return o;
  };
  TReportBand header;
  header.kind = TBandKind::MasterHeader;
  header.height = 6;
  header.repeatOnEveryPage = true;
  header.objects = {text("Артикул", 0, 30), text("Наименование", 30, 120), text("Сумма", 150, 40, THAlign::Right)};
  TReportBand data;
  data.kind = TBandKind::MasterData;
  data.name = "Lines";
  data.dataset = "frdOrderMatList";
  data.height = 6;
  data.objects = {text("[FArticle]", 0, 30), text("[Name]", 30, 120), text("[FCost #N#,##0.00]", 150, 40, THAlign::Right)};
  TReportBand footer;
  footer.kind = TBandKind::PageFooter;
  footer.height = 6;
  footer.objects = {text("Страница [PAGE#] из [TOTALPAGES#], по странице [SUM(FCost, Lines) #N#,##0.00]", 0, 190)};
  TReportBand summary;
  summary.kind = TBandKind::ReportSummary;
  summary.height = 6;
  summary.objects = {text("Итого [SUM(FCost, Lines) #N#,##0.00]", 0, 190, THAlign::Right)};
  t.bands = {header, data, summary, footer};
  return t;
}

// Times layout only, with no output. Each build starts the host again through First, and "pages"
// is the page count of the last build.
void BM_BuildMaterialList4000(benchmark::State& state) {
  App();
  const kvf::TReportTemplate t = MaterialList();
  const kvf::TQtMeasurer m;
  TLinesHost host;
  size_t pages = 0;
  for (auto _ : state) pages = kvf::BuildReport(t, host, m).pages.size();
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_BuildMaterialList4000)->Unit(benchmark::kMillisecond);

// Line breaking of 1 MB of text in a 60 mm box with the Qt measurer: one
// "word" without a blank, and ordinary words.
void BM_BreakLines1MB(benchmark::State& state) {
  App();
  const kvf::TQtMeasurer m;
  const kvf::TReportFont font;
  std::string text;
  // Arg 0 repeats a string with no blank, so breaking cannot fall on a space; arg 1 repeats
  // ordinary words. Both are grown until at least 1 << 20 bytes.
  const bool words = state.range(0) == 1;
  while (text.size() < (1u << 20)) text += words ? "Привод поворотно-откидной 1600 мм, серебро. " : "ПриводGEAR1600";
  size_t lines = 0;
  for (auto _ : state) lines = kvf::BreakLines(text, 60, true, font, m).size();
  state.counters["lines"] = static_cast<double>(lines);
  state.SetLabel(words ? "words" : "no blanks");
}
BENCHMARK(BM_BreakLines1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One band of 200 000 text objects, every tenth a stretching two-line text
// that pushes down what lies below it.
void BM_BandOf200000Objects(benchmark::State& state) {
  // Objects sit in 19 columns 10 wide (x from 0 to 180) and in 200 rows 1 apart, 1000 objects per
  // row, matching the band height 200. For example, i=12345 lies at x=140 (12345 % 19 = 14), y=12,
  // and does not stretch. The fixed measurer keeps Qt font measuring out of the time.
  App();
  kvf::TReportTemplate t;
  kvf::TReportBand band;
  band.kind = kvf::TBandKind::ReportSummary;
  band.height = 200;
  band.stretch = true;
  for (int i = 0; i < 200000; ++i) {
    kvf::TReportObject o;
    o.name = "T" + std::to_string(i);
    o.text = i % 10 == 0 ? "Привод поворотно-откидной 1600 мм" : "G-1000";
    o.x = (i % 19) * 10.0;
    o.y = (i / 1000) * 1.0;
    o.width = 10;
    o.height = 1;
    o.stretch = i % 10 == 0;
    band.objects.push_back(o);
  }
  t.bands = {band};
  const kvf::TFixedMeasurer m;
  TLinesHost host;
  for (auto _ : state) benchmark::DoNotOptimize(kvf::BuildReport(t, host, m).pages.size());
}
BENCHMARK(BM_BandOf200000Objects)->Unit(benchmark::kMillisecond);

// Each round builds the 4000-row report again and writes it over the same PDF file; "bytes" is
// that file's size after the last round.
void BM_BuildAndWritePdf4000(benchmark::State& state) {
  App();
  const kvf::TReportTemplate t = MaterialList();
  const kvf::TQtMeasurer m;
  TLinesHost host;
  const std::string file = (std::filesystem::temp_directory_path() / "kvf_bench_report.pdf").string();
  for (auto _ : state) kvf::WritePdf(kvf::BuildReport(t, host, m), file);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_BuildAndWritePdf4000)->Unit(benchmark::kMillisecond);

// The material list of 440 000 rows: 10 000 pages built and written to PDF,
// with the process's peak memory (run this one alone to read it:
// --benchmark_filter=Pdf10000).
void BM_Pdf10000Pages(benchmark::State& state) {
  // Uses the overload that passes pages to the writer as they are built, with Finish closing the
  // file. Here `pages` is the page count the built report returns.
  App();
  const kvf::TReportTemplate t = MaterialList();
  const kvf::TQtMeasurer m;
  TLinesHost host;
  host.rows = 440000;
  const std::string file = (std::filesystem::temp_directory_path() / "kvf_bench_10000.pdf").string();
  size_t pages = 0;
  for (auto _ : state) {
    kvf::TPdfReportWriter writer(file);
    const kvf::TBuiltReport built = kvf::BuildReport(t, host, m, writer);
    writer.Finish(built, "");
    pages = built.pages;
  }
  // ru_maxrss is the peak of the whole process, in kilobytes as Linux reports it, so dividing by
  // 1024 gives MiB. Earlier benchmarks in the same process can raise this peak.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
// A single iteration, since one round already builds and writes the whole 440 000-row report.
BENCHMARK(BM_Pdf10000Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

// The demo catalog in a temporary folder and an order of 500 turn-tilt
// windows of varying sizes calculated on it.
struct TDemoOrder {
  // The catalog is rebuilt from CSV in its own folder and set as the global DM. The 500 positions
  // are calculated in the constructor, outside any timing. Rates hold currency 1 at 1.0 and
  // currency 2 at 95.5.
  kvf::TDM dm;
  kvf::TkvfOrder order;
  kvf::TkvfCurrencyRates rates = {{1, 1.0f}, {2, 95.5f}};
  TDemoOrder() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "kvf_bench_demo_catalog";
    fs::create_directories(dir);
    kvf::BuildCatalogFromCsv(fs::path(KVF_SOURCE_DIR) / "data" / "catalog", dir);
    dm.ConnectDatabase("KMDB_Catalog", dir);
    dm.OpenTables();
    kvf::SetDM(&dm);
    order.FCurrencyRates = rates;
    order.FOrderNo = "BENCH-500";
    order.FCurrencyID = 1;
    for (int i = 0; i < 500; ++i) {
      auto p = order.NewPosition();
      p->FPosNo = fmt::format("{:03}", i + 1);
      p->FName = fmt::format("Окно {}", i + 1);
      p->FSashLayout = 2;
      // Widths run 600 to 950 in steps of 50 and heights 1200 to 1600 in steps of 100. For
      // example, i=13 gives 850 x 1500 and, being odd, complect DK-R.
      p->BuildOutlines({600 + (i % 8) * 50, 1200 + (i % 5) * 100, 0, 0, 0}, 201);
      kvf::TkvfFittingsChoice c;
      c.FFurnSys = "1200";
      c.FProfSys = "P70";
      c.FFurnColor = "WH";
      c.FFalzType = 101;
      c.FStulpType = 301;
      c.FFlugelType = 401;
      c.FProfWidth = c.FProfThickness = 70;
      c.sash1.FComplect = i % 2 ? "DK-R" : "DK-L";
      c.sash1.FHandle = "HW-STD";
      c.sash1.FDornType = 201;
      c.sash1.FProperties = {"0=21"};
      p->SetFittings(c);
      order.Positions.push_back(std::move(p));
    }
  }
};

// The order is built once per process through the static. Each round loads both templates from the
// source data folder again and writes one PDF per template. `bytes` is reset each round, so "MB"
// is the size of the last round's two files.
void BM_DemoTemplatesOf500Positions(benchmark::State& state) {
  App();
  static TDemoOrder demo;
  kvf::TDM_Report binding;
  // Joined by literal concatenation, so KVF_SOURCE_DIR must expand to a string literal.
  const std::string dir = KVF_SOURCE_DIR "/data/reports/";
  const std::string out = (std::filesystem::temp_directory_path() / "kvf_bench_").string();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const char* name : {"fittings_spec", "order_materials"}) {
      kvf::TReportTemplate tpl = kvf::LoadTemplate(dir + name + ".xml");
      kvf::WriteBoundReportPdf(binding, &demo.order, nullptr, tpl, out + name + ".pdf");
      bytes += std::filesystem::file_size(out + name + ".pdf");
    }
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DemoTemplatesOf500Positions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
