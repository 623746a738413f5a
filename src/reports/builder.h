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
// TIME), then the host. TOTALPAGES# used inside an expression makes the
// builder run twice (the host's datasets must be restartable); by itself it
// prints a mark that the pages' receiver replaces once the count is known.
#include <memory>
#include <functional>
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
  // What printed otherwise than asked since the last call (a sketch left
  // blank, an argument that could not be evaluated): the report's warnings.
  virtual std::vector<std::string> TakeWarnings() { return {}; }
};

// The functions every report text knows whatever its host: IIF(condition,
// then, else), only the chosen branch evaluated. False for another name.
bool CallReportFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value);

// Takes a report's pages one by one, each once nothing can change it any
// more: a report of any length is built in the memory of a few pages.
class TPageSink {
 public:
  virtual ~TPageSink() = default;
  virtual void Page(TPreparedPage&& page) = 0;
};

struct TBuiltReport {
  size_t pages = 0;
  // What printed otherwise than the template says (a picture left blank), for the user.
  std::vector<std::string> warnings;
  // The texts that show [TOTALPAGES#] by itself were handed on with a mark in
  // place of the count, which was not known yet: the sink replaces it
  // (ReplaceTotalPages) in the texts where HasTotalPagesMark.
  bool totalPagesMarked = false;
};
bool HasTotalPagesMark(const TPreparedText& text);
void ReplaceTotalPages(TPreparedText& text, size_t total);

// Raises EKvfError when a text's expression fails (the message names the
// band, the object and the expression). A template whose expressions use
// TOTALPAGES# otherwise than by itself is built twice (the first time only
// counting the pages).
TBuiltReport BuildReport(const TReportTemplate& tpl, TReportHost& host, const TTextMeasurer& measurer, TPageSink& sink,
                         double now = 0);
// All the pages at once, the page count in place.
TPreparedReport BuildReport(const TReportTemplate& tpl, TReportHost& host, const TTextMeasurer& measurer,
                            double now = 0);
// The pages a build hands on, collected, the page count in place.
TPreparedReport CollectReport(const std::function<TBuiltReport(TPageSink&)>& build);

}  // namespace kvf
