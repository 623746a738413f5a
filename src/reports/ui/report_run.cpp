/*
 * Runs a template over an order or a selection. The core BuildBoundReport binds the document,
 * attaches the template, installs a sketch recorder and builds with Qt text measurement and the
 * current time. A scope guard detaches and resets the binding whether BuildReport returns or
 * throws. The other overloads wrap it: they collect every page into a TPreparedReport, stream
 * pages into a PDF writer, or load a template file first. ShowReportWarnings joins warnings into a
 * single box.
 */
#include "reports/ui/report_run.h"

#include "core/datetime.h"
#include "core/prompts.h"
#include "reports/ui/qt_render.h"
#include "sizing/sketch.h"

namespace kvf {

TBuiltReport BuildBoundReport(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                              TReportTemplate& tpl, TPageSink& sink) {
  binding.SetDocument(order, selection);
  binding.AttachReport(&tpl);
  // For each position it is asked about, the binding gets a recording of w by h made by drawing
  // that position's sketch from the origin over the recording's full width and height. The lambda
  // captures the position pointer by value.
  binding.SketchRecorder = [](double w, double h, const TkvfConstruction* position) {
    return std::make_shared<TSketchRecording>(RecordSketch(w, h, [position](TCanvas& canvas, int width, int height) {
      DrawPositionSketch(canvas, 0, 0, width, height, position);
    }));
  };
  // The guard is declared after the setup, so its destructor undoes the attachment on both the
  // normal return and an exception from the build.
  struct TReset {
    TDM_Report& b;
    ~TReset() {
      b.AttachReport(nullptr);
      b.ResetBinding();
    }
  } reset{binding};
  const TQtMeasurer measurer;
  // Now() is the time the report is stamped with.
  return BuildReport(tpl, binding, measurer, sink, Now());
}

TPreparedReport BuildBoundReport(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                                 TReportTemplate& tpl) {
  return CollectReport([&](TPageSink& sink) { return BuildBoundReport(binding, order, selection, tpl, sink); });
}

std::vector<std::string> WriteBoundReportPdf(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                                             TReportTemplate& tpl, const std::string& file) {
  TPdfReportWriter writer(file);
  TBuiltReport built = BuildBoundReport(binding, order, selection, tpl, writer);
  // Finish is reached only after a successful build; a throwing build leaves the writer
  // unfinished.
  writer.Finish(built, tpl.title);
  return std::move(built.warnings);
}

TPreparedReport BuildBoundReport(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                                 const std::string& templateFile, std::vector<std::string>* warnings) {
  // Only the load's warnings reach `warnings` here.
  TReportTemplate tpl = LoadTemplate(templateFile, warnings);
  return BuildBoundReport(binding, order, selection, tpl);
}

void ShowReportWarnings(const std::vector<std::string>& warnings) {
  if (warnings.empty()) return;
  std::string text;
  // Warnings are joined by CRLF with no separator before the first, so {"a", "b"} becomes
  // "a\r\nb".
  for (const std::string& w : warnings) text += (text.empty() ? "" : "\r\n") + w;
  ShowWarning(text);
}

}  // namespace kvf
