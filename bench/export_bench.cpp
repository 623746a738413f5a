// Export benchmarks on the synthetic catalog of 100 000 articles: the request
// files of a selection with 10 000 material lines, built in memory and written
// to disk (temporary file, rename), and the XML order file.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "catalog/dm.h"
#include "core/prompts.h"
#include "exports/export_log.h"
#include "exports/text_export.h"
#include "exports/xml_export.h"
#include "synthetic_catalog.h"

namespace {

namespace fs = std::filesystem;

// Replaces the file of the previous round without a word.
class TQuietYes : public kvf::TConsoleUserInterface {
 public:
  void ShowMessage(kvf::TMessageKind, const std::string&) override {}
  bool AskConfirm(const std::string&, bool) override { return true; }
};

using TOpenCatalog = kvf::bench::TOpenSyntheticCatalog;

// 10 000 lines of different articles, in the order a selection merges them.
kvf::TkvfMatList Lines() {
  kvf::TkvfMatList lines;
  for (int i = 0; i < 10000; ++i) {
    kvf::TkvfMatListItem item;
    item.FArticle = kvf::bench::ArticleCode((i * 7919) % 100000);
    item.FNumber = static_cast<float>(1 + i % 12);
    item.FBasePrice = kvf::TMoney::FromDouble(100.5 + i % 300);
    item.FPrice = item.FBasePrice;
    item.FCost = kvf::TMoney::FromDouble(item.FPrice.ToDouble() * item.FNumber);
    lines.push_back(item);
  }
  return lines;
}

kvf::TExportParams Params(kvf::TExportFormat format) {
  kvf::TExportParams p;
  p.firmId = "0001";
  p.firmName = "ООО Окна";
  p.orderNo = 7;
  p.orderName = "В-12";
  p.date = 46000;
  p.fileName = (fs::temp_directory_path() / "kvf_bench_export" / (format == kvf::TExportFormat::XML ? "Z00010007.xml" : "Z00010007.txt")).string();
  return p;
}

void BM_TextExport10k(benchmark::State& state) {
  TOpenCatalog open;
  TQuietYes console;
  kvf::SetUserInterface(&console);
  const auto format = state.range(0) == 0 ? kvf::TExportFormat::TBM : kvf::TExportFormat::Vorne;
  const kvf::TkvfMatList lines = Lines();
  const kvf::TExportParams p = Params(format);
  for (auto _ : state) benchmark::DoNotOptimize(kvf::WriteExportFile(format, p, lines, "bench"));
  state.SetLabel(format == kvf::TExportFormat::TBM ? "TBM" : "Vorne");
  kvf::SetUserInterface(nullptr);
}
BENCHMARK(BM_TextExport10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_XmlExport10k(benchmark::State& state) {
  TOpenCatalog open;
  TQuietYes console;
  kvf::SetUserInterface(&console);
  const kvf::TkvfMatList lines = Lines();
  const kvf::TExportParams p = Params(kvf::TExportFormat::XML);
  for (auto _ : state) benchmark::DoNotOptimize(kvf::WriteExportFile(kvf::TExportFormat::XML, p, lines, "bench"));
  kvf::SetUserInterface(nullptr);
}
BENCHMARK(BM_XmlExport10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
