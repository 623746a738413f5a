// kvf report: a document printed through a report template into a PDF file,
// and texts with [expressions] evaluated by the report binding.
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
#include "reports/qt/qt_render.h"
#include "reports/text_expansion.h"
#include "sizing/sketch.h"

namespace kvf::cli {
namespace {

constexpr const char* kUsage =
    "kvf report pdf ДОКУМЕНТ --template ФАЙЛ --out ФАЙЛ.pdf | eval ДОКУМЕНТ ТЕКСТ [--position ПОЗИЦИЯ]\n"
    "           [--config ИМЯ | --catalog ПАПКА]";

// The document with its pricing context set while it is bound.
struct TBoundDocument {
  std::unique_ptr<TkvfOrder> order;
  std::unique_ptr<TkvfOrderSelection> selection;
  TDM_Report binding;

  TBoundDocument(const std::string& file, const TArgs& args) {
    TkvfSetup& setup = Setup();
    if (std::filesystem::path(file).extension() == ".kfs370") {
      selection = std::make_unique<TkvfOrderSelection>();
      LoadSelection(file, args, *selection);
      setup.CurrentRates = &selection->FCurrencyRates;
      setup.CurrentCurrency = selection->FCurrencyID;
    } else {
      order = std::make_unique<TkvfOrder>();
      LoadOrder(file, args, *order);
      setup.CurrentRates = &order->FCurrencyRates;
      setup.CurrentCurrency = order->FCurrencyID;
    }
    binding.SetDocument(order.get(), selection.get());
  }
  ~TBoundDocument() {
    binding.ResetBinding();
    Setup().CurrentRates = nullptr;
  }
};

// Evaluates the binding's names and functions the way the report builder does.
class TBindingEval : public TExprHost {
 public:
  explicit TBindingEval(TDM_Report& b) : b_(b) {}
  bool GetVariable(const std::string& n, TExprValue& v) override {
    const std::string upper = AnsiUpperCase(n);
    if (upper == "DATE" || upper == "TIME") {  // as the builder gives them
      const TDateTime now = Now();
      v = upper == "DATE" ? std::floor(now) : now - std::floor(now);
      return true;
    }
    return b_.GetVariable(n, v);
  }
  bool CallFunction(const std::string& n, const std::vector<TExprArg>& a, TExprValue& v) override {
    return b_.CallFunction(n, a, v);
  }

 private:
  TDM_Report& b_;
};

void LoadFirm(const TkvfConfig& config) {
  std::error_code ec;
  if (std::filesystem::exists(config.IniFileName, ec)) Setup().LoadIni(TIniFile(config.IniFileName));
}

int Pdf(const TArgs& args) {
  args.ExpectPositional(2, 2, kUsage);
  const auto templateFile = args.Value("template");
  const auto out = args.Value("out");
  if (!templateFile || !out) throw TUsageError("kvf report pdf: нужны --template ФАЙЛ и --out ФАЙЛ.pdf");
  TOpenedCatalog catalog = OpenCatalog(args);
  Config() = catalog.config;
  LoadFirm(catalog.config);
  std::vector<std::string> warnings;
  TReportTemplate tpl = LoadTemplate(*templateFile, &warnings);
  for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
  EnsureGuiApplication();
  TBoundDocument doc(args.Positional()[1], args);
  doc.binding.AttachReport(&tpl);
  doc.binding.SketchRecorder = [](double w, double h, const TkvfConstruction* position) {
    return std::make_shared<TSketchRecording>(RecordSketch(w, h, [position](TCanvas& canvas, int width, int height) {
      DrawPositionSketch(canvas, 0, 0, width, height, position);
    }));
  };
  const TQtMeasurer measurer;
  WritePdf(BuildReport(tpl, doc.binding, measurer, Now()), *out, tpl.title);
  std::printf("%s\n", out->c_str());
  return 0;
}

int Eval(const TArgs& args) {
  args.ExpectPositional(3, 3, kUsage);
  TOpenedCatalog catalog = OpenCatalog(args);
  Config() = catalog.config;
  LoadFirm(catalog.config);
  TBoundDocument doc(args.Positional()[1], args);
  TDM_Report& b = doc.binding;
  if (const auto posNo = args.Value("position")) {
    const char* dataset = doc.selection ? "frdSelPosSpec" : "frdOrderPosSpec";
    TBindingEval probe(b);
    bool found = false;
    for (b.First(dataset); !b.Eof(dataset); b.Next(dataset)) {
      TExprValue no;
      // "1" finds position "001"
      if (b.GetVariable("_POS_NO", no) &&
          (SameTextI(no.AsString(), *posNo) || (StrToIntOrZero(*posNo) > 0 && StrToIntOrZero(no.AsString()) == StrToIntOrZero(*posNo)))) {
        found = true;
        break;
      }
    }
    if (!found) throw EKvfError(fmt::format("Позиции {} нет среди включенных в расчет", *posNo));
    b.First("frdFrameFurnCompSpec");
    b.First("frdFurnCompItemSpec");
  }
  TBindingEval eval(b);
  std::string out;
  for (const TTextPiece& piece : SplitObjectText(args.Positional()[2]))
    out += piece.isExpression ? FormatReportValue(EvaluateExpression(piece.text, eval), piece.format) : piece.text;
  std::printf("%s\n", out.c_str());
  return 0;
}

}  // namespace

int RunReport(const std::vector<std::string>& argv) {
  const TArgs args(argv, {"config", "catalog", "template", "out", "position"}, {"no-convert"});
  if (args.Positional().empty()) throw TUsageError(kUsage);
  const std::string& verb = args.Positional()[0];
  if (verb == "pdf") return Pdf(args);
  if (verb == "eval") return Eval(args);
  throw TUsageError(kUsage);
}

}  // namespace kvf::cli
