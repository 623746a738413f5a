#pragma once
// The builder walks a template's bands over the host's datasets, evaluates the
// texts, breaks their lines and places everything on pages. It paints nothing.
//
// Order: report title, page header, then each master data band in file order
// with its header, rows (each row followed by its detail bands, each detail row
// by its sub-detail bands) and footer; report summary. A band that does not fit
// above the page footer goes to a new page: the page footer closes the page,
// the next one starts with the page header and the headers marked
// "repeatOnEveryPage" of the data still running. A band taller than a whole
// page is placed on a fresh page and cut at the page footer, never looping.
// A data band marked keepTogether moves a row that would run over a page,
// with its group headers and details, whole to the next page. Group headers
// before a data band open a group whenever their condition changes; a group
// footer is laid out on its group's last row. SUM/COUNT/MIN/MAX(expr, Band)
// total the rows the named data band prints, over the scope of the band they
// print in (group, data footer, page, report), in the exact money type.
//
// Names in texts resolve as: system values (PAGE#, TOTALPAGES#, LINE#, DATE,
// TIME), then the host. TOTALPAGES# makes the builder run twice: the host's
// datasets must be restartable.
#include <memory>
#include <string>
#include <vector>

#include "core/expression.h"
#include "reports/prepared.h"
#include "reports/template.h"
#include "reports/text_layout.h"

namespace kvf {

class TReportHost {
 public:
  virtual ~TReportHost() = default;
  virtual void First(const std::string& dataset) = 0;
  virtual void Next(const std::string& dataset) = 0;
  virtual bool Eof(const std::string& dataset) = 0;
  // Names and functions the builder does not know (see TExprHost).
  virtual bool GetVariable(const std::string& name, TExprValue& value) = 0;
  virtual bool CallFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value) = 0;
  // Before an object is placed; a sketch gets its data here.
  virtual void BeforePrint(const TReportObject&, TPreparedSketch*) {}
};

// The functions every report text knows whatever its host: IIF(condition,
// then, else), only the chosen branch evaluated. False for another name.
bool CallReportFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value);

// Raises EKvfError when a text's expression fails (the message names the
// band, the object and the expression).
TPreparedReport BuildReport(const TReportTemplate& tpl, TReportHost& host, const TTextMeasurer& measurer,
                            double now = 0);

}  // namespace kvf
