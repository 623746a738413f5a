#pragma once
// TDM_Report: everything a report template shows of an order or a selection
// comes through here — the datasets the bands walk (positions, complements,
// complement items, material lines), the variables a template reads by name,
// the user functions it calls, and the sketch of the position being printed.
// The datasets are restartable: a template using TOTALPAGES# is built twice.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <unordered_map>

#include "engine/mat_list.h"
#include "reports/builder.h"

namespace kvf {

class TkvfOrder;
class TkvfOrderSelection;
class TkvfOrderSelectionItem;
class TkvfConstruction;
class TkvfFurnComp;
struct TkvfFurnItem;

class TDM_Report;
// Sets a variable's value from the records being printed; false when the
// variable's record is not bound (no order, no material line ...).
using TBindingGetter = bool (*)(const TDM_Report&, TExprValue&);

// A name a template can use through the binding: the designer lists them, and
// a variable's value comes from its getter.
struct TBindingName {
  const char* group;  // "Фирма", "Заказ", ...
  const char* name;   // "_ORDER_NO", or a call: "_REPLACESTR(text, from, to)"
  const char* hint;
  TBindingGetter get = nullptr;  // none: a function or the builder's own name
};
// Every variable of the binding in its groups with its getter, its user
// functions, and the builder's own names (page numbers, totals, IIF).
const std::vector<TBindingName>& BindingNames();
// The datasets the binding offers to data bands.
const std::vector<std::string>& BindingDatasets();

class TDM_Report : public TReportHost {
 public:
  TDM_Report();
  ~TDM_Report() override;

  // Binds an order or a selection (the other one null); clears the cursors.
  void SetDocument(TkvfOrder* order, TkvfOrderSelection* selection);
  // The template being printed (for _LOADLOGO); not owned.
  void AttachReport(TReportTemplate* report) { report_ = report; }
  // Unbinds the order and frees the material list.
  void ResetBinding();

  // Draws a position's sketch for an object of w × h mm; without one the
  // sketch objects stay unattached (their placeholder prints).
  std::function<std::shared_ptr<const TSketchRecording>(double w, double h, const TkvfConstruction*)> SketchRecorder;

  const TkvfMatList* MatList() const { return matList_.get(); }

  // TReportHost
  void First(const std::string& dataset) override;
  void Next(const std::string& dataset) override;
  bool Eof(const std::string& dataset) override;
  bool GetVariable(const std::string& name, TExprValue& value) override;
  bool CallFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value) override;
  void BeforePrint(const TReportObject& object, TPreparedSketch* sketch) override;
  std::vector<std::string> TakeWarnings() override;

 private:
  // A function's argument as text; one that cannot be evaluated is empty, with a warning.
  std::string Arg(const std::vector<TExprArg>& args, size_t i);
  void Warn(std::string text);
  void FirstPosition();
  void NextPosition();
  void FirstSelItem();
  void NextSelItem();
  friend const std::vector<TBindingName>& BindingNames();  // the getters read the cursors
  // The records being printed; null when not bound.
  const TkvfConstruction* Position() const;  // of the order, or of the selection item's order
  const TkvfMatListItem* Material() const;
  const TkvfFurnItem* Item() const;
  bool SashSize(TExprValue& v, bool width) const;
  void InitMatList(bool selection, const std::string& key);

  TkvfOrder* order_ = nullptr;
  TkvfOrderSelection* selection_ = nullptr;
  TReportTemplate* report_ = nullptr;
  int posIndex_ = -1, selIndex_ = -1;
  TkvfConstruction* position_ = nullptr;
  TkvfOrderSelectionItem* selItem_ = nullptr;
  std::unique_ptr<TkvfOrder> selOrder_;  // the order file of the current selection item
  TkvfFurnComp* complement_ = nullptr;
  int itemIndex_ = 0;
  std::unique_ptr<TkvfMatList> matList_;
  std::unordered_map<std::string, TExprValue> furnItemCache_;  // _GETFURNITEM_FIELDBYID, per run
  int matIndex_ = 0;
  std::vector<std::string> warnings_;  // since the builder last took them
};

}  // namespace kvf
