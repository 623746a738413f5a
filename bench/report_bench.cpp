// Report benchmarks: a material-list-like report of 4 000 rows (about 100 A4
// pages) measured with Qt, built, and written to PDF.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <filesystem>

#include "reports/builder.h"
#include "reports/ui/qt_render.h"

namespace {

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

kvf::TReportTemplate MaterialList() {
  using namespace kvf;
  TReportTemplate t;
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

}  // namespace

BENCHMARK_MAIN();
