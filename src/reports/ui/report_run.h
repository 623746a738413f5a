#pragma once
// One run of a template over a document: the binding set on the document, the
// template attached, the report built with text measured by Qt and each
// position's sketch recorded, and the binding reset — also when the build fails.
#include <string>
#include <vector>

#include "reports/binding.h"
#include "reports/prepared.h"
#include "reports/template.h"

namespace kvf {

// `tpl` may be changed by the run (the logo picture takes the firm's file).
// Raises EKvfError from the build.
TPreparedReport BuildBoundReport(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                                 TReportTemplate& tpl);

// The same for a template file; its load warnings go to `warnings`.
TPreparedReport BuildBoundReport(TDM_Report& binding, TkvfOrder* order, TkvfOrderSelection* selection,
                                 const std::string& templateFile, std::vector<std::string>* warnings = nullptr);

}  // namespace kvf
