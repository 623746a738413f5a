// kvf report: a document printed through a report template into a PDF file,
// and texts with [expressions] evaluated by the report binding.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>

#include "cli/catalog_access.h"
#include "cli/command.h"
#include "cli/document_io.h"
#include "cli/sketch_output.h"
#include "core/error.h"
#include "core/ini_file.h"
#include "core/cp1251.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "engine/order.h"
#include "orders/selection.h"
#include "reports/binding.h"
#include "reports/builder.h"
#include "reports/ui/qt_render.h"
#include "reports/ui/report_run.h"
#include "reports/report_list.h"
#include "reports/text_expansion.h"
#include "sizing/sketch.h"

namespace kvf::cli {
namespace {

// Usage text thrown when the verb is missing or unknown, and passed to the positional-count checks
// of pdf and eval; the other verbs pass their own shorter text.
constexpr const char* kUsage =
    "kvf report list ДОКУМЕНТ [--all] [--json] | pdf ДОКУМЕНТ --template ИМЯ|ФАЙЛ --out ФАЙЛ.pdf |\n"
    "           group ДОКУМЕНТ --out-dir ПАПКА | eval ДОКУМЕНТ ТЕКСТ [--position ПОЗИЦИЯ] |\n"
    "           add ИМЯ ФАЙЛ --group 11|12 [--print] [--copies N] [--hidden]\n"
    "           [--config ИМЯ | --catalog ПАПКА]";

// The document bound to the report binding while it is used.
struct TBoundDocument {
  // After construction exactly one of order and selection is set, chosen by the file's extension.
  // The binding holds raw pointers to it, so neither may be reset while the binding is in use.
  std::unique_ptr<TkvfOrder> order;
  std::unique_ptr<TkvfOrderSelection> selection;
  TDM_Report binding;

  // Only the exact extension ".kfs370" loads a selection, since the path comparison is
  // case-sensitive; any other file, including ".KFS370", is loaded as an order.
  TBoundDocument(const std::string& file, const TArgs& args) {
    if (std::filesystem::path(file).extension() == ".kfs370") {
      selection = std::make_unique<TkvfOrderSelection>();
      LoadSelection(file, args, *selection);
    } else {
      order = std::make_unique<TkvfOrder>();
      LoadOrder(file, args, *order);
    }
    // One pointer is always null here, so the binding sees which kind of document it serves.
    binding.SetDocument(order.get(), selection.get());
  }
  // The report group follows the document kind. Pdf and Group use it to pick the matching report
  // list.
  int Group() const { return selection ? kSelectionReportGroup : kOrderReportGroup; }
  // One template into one PDF file, the binding set and reset around it.
  void WritePdfOf(const std::string& templateFile, const std::string& out) {
    std::vector<std::string> warnings;
    // Template warnings are printed before the PDF is written, followed by the writer's own
    // warnings. Neither kind stops the output.
    TReportTemplate tpl = LoadTemplate(templateFile, &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
    for (const std::string& w : WriteBoundReportPdf(binding, order.get(), selection.get(), tpl, out))
      std::fprintf(stderr, "%s\n", w.c_str());
  }
  // The destructor body runs before any member is destroyed, so the binding is reset while the
  // order or selection it points to still exists.
  ~TBoundDocument() { binding.ResetBinding(); }
};

// Evaluates the binding's names and functions the way the report builder does.
class TBindingEval : public TExprHost {
 public:
  // Holds only a reference, so the binding must outlive this object.
  explicit TBindingEval(TDM_Report& b) : b_(b) {}
  bool GetVariable(const std::string& n, TExprValue& v) override {
    const std::string upper = AnsiUpperCase(n);
    // The name is matched after upper-casing, so "date" or "Time" are served here too. Neither
    // reaches the binding.
    if (upper == "DATE" || upper == "TIME") {  // as the builder gives them
      const TDateTime now = Now();
      // DATE is the whole-day part of Now() and TIME the remaining fraction. For example, 45000.75
      // gives DATE 45000 and TIME 0.75.
      v = upper == "DATE" ? std::floor(now) : now - std::floor(now);
      return true;
    }
    return b_.GetVariable(n, v);
  }
  bool CallFunction(const std::string& n, const std::vector<TExprArg>& a, TExprValue& v) override {
    // Report functions are tried first. The binding is asked only when CallReportFunction returns
    // false, so a name both know resolves to the report function.
    return CallReportFunction(n, a, v) || b_.CallFunction(n, a, v);
  }

 private:
  TDM_Report& b_;
};

void LoadFirm(const TkvfConfig& config) {
  std::error_code ec;
  // A missing ini, or an error while checking for it, leaves the global Setup as it was and raises
  // nothing.
  if (std::filesystem::exists(config.IniFileName, ec)) Setup().LoadIni(TIniFile(config.IniFileName));
}

// The report list of the configuration's report folder.
TReportList ReportListOf(TOpenedCatalog& catalog, int group, bool all) {
  // A bare --catalog gives no report folder, so listing needs a named configuration.
  if (catalog.config.ReportDir.empty())
    throw TUsageError("список отчетов — в папке отчетов конфигурации: укажите --config ИМЯ");
  // The report database is connected to the report folder before Load reads the list from it.
  catalog.dm->ConnectDatabase("KMDB_Report", catalog.config.ReportDir);
  TReportList list;
  list.ReportDir = catalog.config.ReportDir;
  list.Load(group, all);
  return list;
}

int Pdf(const TArgs& args) {
  // Exactly the verb and the document.
  args.ExpectPositional(2, 2, kUsage);
  const auto templateArg = args.Value("template");
  const auto out = args.Value("out");
  if (!templateArg || !out) throw TUsageError("kvf report pdf: нужны --template ИМЯ|ФАЙЛ и --out ФАЙЛ.pdf");
  TOpenedCatalog catalog = OpenCatalog(args);
  // The global configuration and the firm settings are set before the document is loaded, and the
  // Qt application exists before any rendering starts.
  Config() = catalog.config;
  LoadFirm(catalog.config);
  EnsureGuiApplication();
  TBoundDocument doc(args.Positional()[1], args);
  std::string templateFile = *templateArg;
  std::error_code ec;
  // A path to an existing file is used as is. Otherwise the text is taken as a report name and
  // looked up, case-insensitively, among all reports of the document's group; the first match
  // wins.
  if (!std::filesystem::exists(templateFile, ec)) {  // a report name of the list
    const TReportList list = ReportListOf(catalog, doc.Group(), true);
    const auto row = std::find_if(list.Rows.begin(), list.Rows.end(),
                                  [&](const TReportRow& r) { return SameTextI(r.name, *templateArg); });
    if (row == list.Rows.end()) throw EKvfError(fmt::format("Нет ни файла, ни отчета с именем {}", *templateArg));
    templateFile = list.TemplatePath(*row);
  }
  doc.WritePdfOf(templateFile, *out);
  // The output path is printed only after the PDF has been written.
  std::printf("%s\n", out->c_str());
  return 0;
}

int List(const TArgs& args) {
  args.ExpectPositional(2, 2, "kvf report list ДОКУМЕНТ [--all] [--json] [--config ИМЯ]");
  TOpenedCatalog catalog = OpenCatalog(args);
  // The group is decided from the extension alone; the document is never loaded here.
  const bool selection = std::filesystem::path(args.Positional()[1]).extension() == ".kfs370";
  const TReportList list = ReportListOf(catalog, selection ? kSelectionReportGroup : kOrderReportGroup, args.Flag("all"));
  if (args.Flag("json")) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const TReportRow& r : list.Rows)
      rows.push_back({{"Name", r.name}, {"FileName", r.fileName}, {"Default", r.print ? 1 : 0}, {"Copies", r.copies}});
    PrintJson(rows);
    return 0;
  }
  for (const TReportRow& r : list.Rows)
    std::printf("%s\t%s\t%d\t%d\n", r.name.c_str(), r.fileName.c_str(), r.print ? 1 : 0, r.copies);
  return 0;
}

// "Печать группы": every marked template, one PDF each, named after its template file.
int Group(const TArgs& args) {
  args.ExpectPositional(2, 2, "kvf report group ДОКУМЕНТ --out-dir ПАПКА [--config ИМЯ]");
  const auto outDir = args.Value("out-dir");
  if (!outDir) throw TUsageError("kvf report group: нужна --out-dir ПАПКА");
  TOpenedCatalog catalog = OpenCatalog(args);
  Config() = catalog.config;
  LoadFirm(catalog.config);
  EnsureGuiApplication();
  TBoundDocument doc(args.Positional()[1], args);
  // Loaded with all false, unlike Pdf's name lookup.
  TReportList list = ReportListOf(catalog, doc.Group(), false);
  // This overload without an error code throws if the folder cannot be created.
  std::filesystem::create_directories(*outDir);
  bool failed = false;
  list.PrintGroup([&](const std::string& templateFile, int) {
    // The output is the template's stem with ".pdf" in the output folder; for example, template
    // "/r/Invoice.frf" writes "ПАПКА/Invoice.pdf".
    const std::string out = (std::filesystem::path(*outDir) / std::filesystem::path(templateFile).stem()).string() + ".pdf";
    try {
      doc.WritePdfOf(templateFile, out);
    } catch (...) {
      // The flag is set before rethrowing, so PrintGroup still receives the exception. If
      // PrintGroup carries on, the exit code becomes 1.
      failed = true;
      throw;
    }
    std::printf("%s\n", out.c_str());
  });
  return failed ? 1 : 0;
}

// A template entered in the report list of the configuration ("%name" lies
// in the report folder); the file must be there and parse.
int Add(const TArgs& args) {
  args.ExpectPositional(3, 3, "kvf report add ИМЯ ФАЙЛ --group 11|12 [--print] [--copies N] [--hidden] [--config ИМЯ]");
  const auto group = args.Value("group");
  // Only the literal texts "11" and "12" pass.
  if (!group || (*group != "11" && *group != "12")) throw TUsageError("kvf report add: нужна --group 11 (заказы) или 12 (подборки)");
  int copies = 1;
  if (const auto c = args.Value("copies")) {
    // Non-numeric text becomes 0 and fails the range check; for example, "--copies x" yields 0,
    // which is rejected.
    copies = StrToIntOrZero(*c);
    if (copies < 1 || copies > 99) throw TUsageError("kvf report add: --copies от 1 до 99");
  }
  TOpenedCatalog catalog = OpenCatalog(args);
  if (catalog.config.ReportDir.empty())
    throw TUsageError("список отчетов — в папке отчетов конфигурации: укажите --config ИМЯ");
  TReportList list;
  list.ReportDir = catalog.config.ReportDir;
  // The row is built as name, file, print flag, copies. TemplatePath resolves it against ReportDir
  // just as the list does.
  const TReportRow row{args.Positional()[1], args.Positional()[2], args.Flag("print"), copies};
  const std::string path = list.TemplatePath(row);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) throw EKvfError(fmt::format("Невозможно найти файл отчета!\r\nФайл: {}.", path));
  LoadTemplate(path);  // a template that does not parse is not entered
  // The database is connected only after the file has been found and parsed, so a rejected
  // template touches nothing.
  catalog.dm->ConnectDatabase("KMDB_Report", catalog.config.ReportDir);
  // The template is visible unless --hidden is given.
  TReportList::AddTemplate(row, StrToIntOrZero(*group), !args.Flag("hidden"));
  return 0;
}

int Eval(const TArgs& args) {
  // Verb, document and the text to expand.
  args.ExpectPositional(3, 3, kUsage);
  TOpenedCatalog catalog = OpenCatalog(args);
  Config() = catalog.config;
  LoadFirm(catalog.config);
  TBoundDocument doc(args.Positional()[1], args);
  TDM_Report& b = doc.binding;
  if (const auto posNo = args.Value("position")) {
    // The positions dataset depends on the document kind.
    const char* dataset = doc.selection ? "frdSelPosSpec" : "frdOrderPosSpec";
    TBindingEval probe(b);
    bool found = false;
    // The walk stops on the first match and leaves the dataset's current row on it. Expressions
    // evaluated later read that position.
    for (b.First(dataset); !b.Eof(dataset); b.Next(dataset)) {
      TExprValue no;
      // "1" finds position "001"
      if (b.GetVariable("_POS_NO", no) &&
          (SameTextI(no.AsString(), *posNo) || (StrToIntOrZero(*posNo) > 0 && StrToIntOrZero(no.AsString()) == StrToIntOrZero(*posNo)))) {
        found = true;
        break;
      }
    }
    // Reached when the walk hits Eof without a match.
    if (!found) throw EKvfError(fmt::format("Позиции {} нет среди включенных в расчет", *posNo));
    // The two nested datasets are set to their first rows only after the position has been chosen.
    b.First("frdFrameFurnCompSpec");
    b.First("frdFurnCompItemSpec");
  }
  TBindingEval eval(b);
  std::string out;
  // Literal pieces are copied unchanged. Each bracketed expression is evaluated against the
  // binding and formatted with its own format; for example, "Дата: [DATE]" yields "Дата: "
  // followed by the formatted day.
  for (const TTextPiece& piece : SplitObjectText(args.Positional()[2]))
    out += piece.isExpression ? FormatReportValue(EvaluateExpression(piece.text, eval), piece.format) : piece.text;
  std::printf("%s\n", out.c_str());
  return 0;
}

}  // namespace

int RunReport(const std::vector<std::string>& argv) {
  // The first list names the options that take a value, the second the bare flags.
  const TArgs args(argv, {"config", "catalog", "template", "out", "position", "out-dir", "group", "copies"},
                   {"no-convert", "all", "json", "print", "hidden"});
  // With no verb at all, the usage text is thrown.
  if (args.Positional().empty()) throw TUsageError(kUsage);
  const std::string& verb = args.Positional()[0];
  if (verb == "pdf") return Pdf(args);
  if (verb == "list") return List(args);
  if (verb == "group") return Group(args);
  if (verb == "eval") return Eval(args);
  if (verb == "add") return Add(args);
  throw TUsageError(kUsage);
}

}  // namespace kvf::cli
