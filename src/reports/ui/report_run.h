#pragma once
// One run of a template over a document: the binding set on the document, the
// template attached, the report built with text measured by Qt and each
// position's sketch recorded, and the binding reset — also when the build fails.
#include <string>
#include <vector>

#include "reports/binding.h"
#include "reports/builder.h"
#include "reports/prepared.h"
#include "reports/template.h"

namespace kvf {

// `tpl` may be changed by the run (the logo picture takes the firm's file).
// Raises EKvfError from the build. The pages go to `sink` as they are final.
TBuiltReport BuildBoundReport(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                              TReportTemplate& tpl, TPageSink& sink);
// All pages at once (the preview, the printer).
TPreparedReport BuildBoundReport(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                                 TReportTemplate& tpl);
// Straight into a PDF file, page by page (the file appears once it is whole);
// returns what printed otherwise than the template says.
std::vector<std::string> WriteBoundReportPdf(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                                             TReportTemplate& tpl, const std::string& file);

// What printed otherwise than the template says, in one warning box (none when
// nothing did): the report list and the designer's preview say it alike.
void ShowReportWarnings(const std::vector<std::string>& warnings);

// The same for a template file; its load warnings go to `warnings`.
TPreparedReport BuildBoundReport(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                                 const std::string& templateFile, std::vector<std::string>* warnings = nullptr);

}  // namespace kvf
