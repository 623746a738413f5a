// kvf export: the distributors' request files of an order or a selection, as
// the export dialogs write them, with the remembered fields counting up.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>

#include "cli/catalog_access.h"
#include "cli/command.h"
#include "cli/document_io.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "engine/order.h"
#include "exports/export_log.h"
#include "exports/export_params.h"
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include "exports/text_export.h"
#include "exports/upload.h"
#include "exports/xml_export.h"
#include "orders/registry_store.h"
#include "orders/selection.h"

namespace kvf::cli {
namespace {

constexpr const char* kUsage =
    "kvf export tbm|vorne|xml ДОКУМЕНТ [--firm-id КОД] [--firm-name ИМЯ] [--number N] [--name ТЕКСТ]\n"
    "           [--date дд.мм.гггг] [--orders ТЕКСТ] [--comment ТЕКСТ] [--out ФАЙЛ] [--force]\n"
    "           [--upload | --no-upload] [--config ИМЯ]";

TExportFormat FormatOf(const std::string& name) {
  if (const TExportFormatDef* def = FindExportFormat(name)) return def->format;
  throw TUsageError(kUsage);
}

// The document's material lines in its own pricing context, and its number.
TkvfMatList Materials(const std::string& file, const TArgs& args, std::string& number) {
  TkvfMatList lines;
  if (std::filesystem::path(file).extension() == ".kfs370") {
    TkvfOrderSelection selection;
    LoadSelection(file, args, selection);
    std::vector<std::string> missing;
    selection.CollectMaterials(lines, &missing);
    for (const std::string& m : missing) std::fprintf(stderr, "Не найдено: %s\n", m.c_str());
    if (!missing.empty()) throw EKvfError("выборка собрана не полностью: экспорт не записан");
    number = selection.FSelectionNo;
  } else {
    TkvfOrder order;
    LoadOrder(file, args, order);
    order.CollectMaterials(lines);
    number = order.FOrderNo;
  }
  return lines;
}

}  // namespace

int RunExportLog(const TArgs& args) {
  TOpenedCatalog catalog = OpenCatalog(args);
  ConnectRegistry(*catalog.dm, catalog.config, false);
  const std::vector<TExportLogEntry> log = ReadExportLog();
  if (args.Flag("json")) {
    // Each written file with the uploads of it that followed, newest file first.
    std::vector<nlohmann::json> files;
    std::map<std::string, size_t> latest;  // file path -> its newest entry so far
    for (auto it = log.rbegin(); it != log.rend(); ++it) {  // oldest first
      const TExportLogEntry& e = *it;
      if (e.kind == "file") {
        latest[e.file] = files.size();
        files.push_back({{"time", e.time}, {"format", e.format}, {"document", e.document}, {"number", e.number},
                         {"file", e.file}, {"size", e.size}, {"sha256", e.sha256}, {"uploads", nlohmann::json::array()}});
      } else if (const auto f = latest.find(e.file); f != latest.end()) {
        files[f->second]["uploads"].push_back({{"time", e.time}, {"server", e.server}, {"remote", e.remote},
                                               {"ok", e.result.empty()}, {"error", e.result}});
      }
    }
    nlohmann::json out = nlohmann::json::array();
    for (auto it = files.rbegin(); it != files.rend(); ++it) out.push_back(*it);
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
  }
  for (const TExportLogEntry& e : log) {
    const TCalendarDate d = DecodeDate(e.time);
    const int seconds = static_cast<int>((e.time - std::floor(e.time)) * 86400 + 0.5);
    const std::string when = fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", d.day, d.month, d.year, seconds / 3600,
                                         seconds / 60 % 60, seconds % 60);
    if (e.kind == "upload")
      std::printf("%s\tupload\t%s\t%s\t%s\n", when.c_str(), e.server.c_str(), e.remote.c_str(),
                  e.result.empty() ? "OK" : e.result.c_str());
    else
      std::printf("%s\t%s\t%d\t%s\t%lld\t%s\t%s\n", when.c_str(), e.format.c_str(), e.number, e.file.c_str(),
                  static_cast<long long>(e.size), e.sha256.c_str(), e.document.c_str());
  }
  return 0;
}

int RunExport(const std::vector<std::string>& argv) {
  if (!argv.empty() && argv[0] == "log") {
    const TArgs logArgs({argv.begin() + 1, argv.end()}, {"config"}, {"json"});
    logArgs.ExpectPositional(0, 0, "kvf export log [--json] [--config ИМЯ]");
    return RunExportLog(logArgs);
  }
  const TArgs args(argv, {"config", "catalog", "firm-id", "firm-name", "number", "name", "date", "orders", "comment", "out"},
                   {"force", "upload", "no-upload"});
  args.ExpectPositional(2, 2, kUsage);
  if (args.Value("catalog")) throw TUsageError("экспорт пишет в папку экспорта конфигурации: укажите --config ИМЯ");
  if (args.Flag("upload") && args.Flag("no-upload")) throw TUsageError("--upload и --no-upload вместе не задаются");
  const TExportFormat format = FormatOf(args.Positional()[0]);
  if (!ExportFormatOf(format).xmlFields && (args.Flag("upload") || args.Value("orders") || args.Value("comment")))
    throw TUsageError("--upload, --orders и --comment только для экспорта xml");
  TOpenedCatalog catalog = OpenCatalog(args);
  Config() = catalog.config;
  ConnectRegistry(*catalog.dm, Config(), false);  // the export log
  TConfigStore store(TConfigStore::DefaultPath());
  TkvfSetup& setup = Setup();
  setup.Load(Config(), store, [](const std::string& problem) { ShowError(problem); });  // firm, FTP and the defaults

  std::string number;
  const TkvfMatList lines = Materials(args.Positional()[1], args, number);
  TExportParams p = LoadExportParams(format, store, setup, number, Config().ExportDir, Now());
  if (const auto v = args.Value("firm-id")) p.firmId = *v;
  if (const auto v = args.Value("firm-name")) p.firmName = *v;
  if (const auto v = args.Value("number")) {
    p.orderNo = StrToIntOrZero(*v);
    if (p.orderNo <= 0) throw TUsageError("--number: целое число больше нуля");
  }
  if (const auto v = args.Value("name")) p.orderName = *v;
  if (const auto v = args.Value("orders")) p.orderList = *v;
  if (const auto v = args.Value("comment")) p.comment = *v;
  if (const auto v = args.Value("date")) {
    const auto d = ParseDate(*v);
    if (!d) throw TUsageError("--date: дата в виде дд.мм.гггг");
    p.date = *d;
  }
  p.fileName = args.Value("out").value_or(ExportFileName(format, Config().ExportDir, p.firmId, p.orderNo));
  p.upload = !args.Flag("no-upload") && (args.Flag("upload") || setup.ftpUpload);
  Console().ConfirmAnswer = args.Flag("force");  // the existing-file question
  // Ctrl+C stops the upload; what was sent of N~ is removed from the server.
  static std::atomic<bool> interrupted{false};
  TFtpTarget target = FtpTargetOf(setup);
  target.cancelled = [] { return interrupted.load(); };
  const TUploadRunner stoppable = [](const TFtpTarget& t, const std::string& file) {
    std::signal(SIGINT, [](int) { interrupted = true; });
    const std::string failure = UploadFile(t, file);
    std::signal(SIGINT, SIG_DFL);
    return failure;
  };
  const TExportResult result = ExportDocument(format, p, lines, args.Positional()[1], store, target, stoppable);
  if (!result.written) return 1;
  std::printf("%s\n", p.fileName.c_str());
  const bool asked = ExportFormatOf(format).xmlFields && p.upload;
  return !asked || result.uploaded ? 0 : 1;
}

}  // namespace kvf::cli
