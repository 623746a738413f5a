// The report binding over an order calculated on the demo catalog.
#include <gtest/gtest.h>

#include "core/cp1251.h"
#include "core/setup.h"
#include "engine/furn_comp.h"
#include "reports/text_expansion.h"
#include "engine/order.h"
#include "reports/binding.h"
#include "support/demo_catalog.h"
#include "support/scripted_ui.h"

namespace kvf {
namespace {

// Evaluates expressions against the binding as the builder does.
class TEval : public TExprHost {
 public:
  // The binding is held by reference and must outlive the evaluator.
  explicit TEval(TDM_Report& b) : b_(b) {}
  bool GetVariable(const std::string& n, TExprValue& v) override { return b_.GetVariable(n, v); }
  bool CallFunction(const std::string& n, const std::vector<TExprArg>& a, TExprValue& v) override {
    return b_.CallFunction(n, a, v);
  }
  // Evaluates e against the binding and returns the value as a string; an EKvfError from
  // EvaluateExpression reaches the caller.
  std::string operator()(const std::string& e) { return EvaluateExpression(e, *this).AsString(); }

 private:
  TDM_Report& b_;
};

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Currency 1 at rate 1 and currency 2 at 95.5; the order is in currency 1.
    order_.FCurrencyRates = {{1, 1.0f}, {2, 95.5f}};
    order_.FOrderNo = "ДЕМО-1";
    order_.FCurrencyID = 1;
    Add("1", "Окно", 700, 1400, true);
    // Position 2 is excluded, so reports over included positions print only 1 and 3.
    Add("2", "Исключенное", 800, 1400, false);
    Add("3", "Окно большое", 900, 1600, true);
  }
  // Each position gets sash layout 2, an outline of b by h and the same demo-catalog fittings
  // choice for its first sash.
  void Add(const char* no, const char* name, int b, int h, bool included) {
    auto p = order_.NewPosition();
    p->FPosNo = no;
    p->FName = name;
    p->FIncluded = included;
    p->FSashLayout = 2;
    p->BuildOutlines({b, h, 0, 0, 0}, 201);
    TkvfFittingsChoice c;
    c.FFurnSys = "1200";
    c.FProfSys = "P70";
    c.FFurnColor = "WH";
    c.FFalzType = 101;
    c.FStulpType = 301;
    c.FFlugelType = 401;
    c.FProfWidth = c.FProfThickness = 70;
    c.sash1.FComplect = "DK-L";
    c.sash1.FHandle = "HW-STD";
    c.sash1.FDornType = 201;
    // Property "0=21" is the value printed as 21 by _CFCS_ALLPROPERTY in the first test.
    c.sash1.FProperties = {"0=21"};
    p->SetFittings(c);
    order_.Positions.push_back(std::move(p));
  }
  // Builds the report with the fixed measurer and returns the first line of each text item in
  // placing order ("" for a text without lines); other items are skipped.
  std::vector<std::string> Print(const TReportTemplate& t) {
    const TFixedMeasurer m;
    std::vector<std::string> lines;
    for (const TPreparedPage& page : BuildReport(t, binding_, m).pages)
      for (const TPreparedItem& item : page.items)
        if (const auto* text = std::get_if<TPreparedText>(&item)) lines.push_back(text->lines.empty() ? "" : text->lines[0]);
    return lines;
  }
  // One object 1000 wide without word wrap, so each expression prints on a single line.
  static TReportBand Band(TBandKind kind, const char* name, const char* dataset, const char* master, const char* text) {
    TReportBand b;
    b.kind = kind;
    b.name = name;
    b.dataset = dataset;
    b.master = master;
    b.height = 5;
    TReportObject o;
    o.text = text;
    o.width = 1000;
    o.height = 5;
    o.wordWrap = false;
    b.objects.push_back(o);
    return b;
  }

  test::TScriptedUi ui_;
  test::TDemoCatalog catalog_;
  TkvfOrder order_;
  TDM_Report binding_;
};

TEST_F(BindingTest, PositionsComplementsAndItemsOfTheIncludedPositions) {
  // Only the order is bound; the second argument stays null.
  binding_.SetDocument(&order_, nullptr);
  TReportTemplate t;
  t.page.height = 5000;
  // Three levels: the order's positions, each position's complement, each complement's items.
  t.bands = {Band(TBandKind::MasterData, "Pos", "frdOrderPosSpec", "", "[_pos_no] [_POS_NAME] [_order_no]"),
             Band(TBandKind::DetailData, "Comp", "frdFrameFurnCompSpec", "Pos",
                  "комплект [_CFCS_FALZSIZE_WIDTH]x[_CFCS_FALZSIZE_HEIGHT] [_CFCS_ALLPROPERTY]"),
             Band(TBandKind::SubDetailData, "Item", "frdFurnCompItemSpec", "Comp", "[_FCIS_INDEX]:[_FCIS_ID]")};
  const std::vector<std::string> lines = Print(t);
  std::vector<std::string> expected;
  // The expected lines are built from the order itself, skipping the excluded position; the sash
  // size comes from GetSashSize and item indexes start at 0.
  for (const auto& p : order_.Positions) {
    if (!p->FIncluded) continue;
    expected.push_back(p->FPosNo + " " + p->FName + " ДЕМО-1");
    int w = 0, h = 0;
    p->FFlugel1->GetSashSize(w, h);
    expected.push_back("комплект " + std::to_string(w) + "x" + std::to_string(h) + " 21");
    const auto& items = p->FFlugel1->FComplement->Items;
    ASSERT_FALSE(items.empty());
    for (size_t i = 0; i < items.size(); ++i) expected.push_back(std::to_string(i) + ":" + items[i].FArticle);
  }
  EXPECT_EQ(lines, expected);
}

TEST_F(BindingTest, TheMaterialListIsCollectedSortedAndPricedOnlyAfterItsInitCall) {
  binding_.SetDocument(&order_, nullptr);
  TReportTemplate t;
  t.page.height = 5000;
  // The title band calls _INIT_ORDERMATLIST, which fills the material list sorted by name before
  // the data band runs.
  TReportBand title = Band(TBandKind::ReportTitle, "", "", "", "[_INIT_ORDERMATLIST('SORT_BY_NAME')]");
  t.bands = {title, Band(TBandKind::MasterData, "Lines", "frdOrderMatList", "", "[_OMS_NAME]"),
             Band(TBandKind::ReportSummary, "", "", "", "[COUNT(Lines)] [SUM(_OMS_COST, Lines) #N0.00]")};
  const std::vector<std::string> lines = Print(t);
  TkvfMatList expected;
  order_.CollectMaterials(expected);
  // The 2 extra lines are the title's and the summary's.
  ASSERT_EQ(lines.size(), expected.size() + 2);
  for (size_t i = 2; i + 1 < lines.size(); ++i) EXPECT_LE(Utf8ToCp1251(lines[i - 1]), Utf8ToCp1251(lines[i])) << i;
  TMoney total;
  for (const auto& m : expected) total += m.FCost;
  // The summary gives the count and the sum of FCost formatted N0.00.
  EXPECT_EQ(lines.back(), std::to_string(expected.size()) + " " + FormatReportValue(total.ToDouble(), "N0.00"));

  // ResetBinding drops the material list.
  binding_.ResetBinding();
  EXPECT_EQ(binding_.MatList(), nullptr);
  TReportTemplate withoutInit = t;
  withoutInit.bands.erase(withoutInit.bands.begin());
  // Without the init call the dataset is empty: COUNT gives 0 and the sum prints "0,00".
  EXPECT_EQ(Print(withoutInit), (std::vector<std::string>{"0 0,00"})) << "no init call: an empty dataset";
}

// The designer offers these names: each one of an order's groups is known
// to the binding standing on a position, its complement, an item and a line.
TEST_F(BindingTest, EveryNameTheDesignerListsIsKnown) {
  binding_.SetDocument(&order_, nullptr);
  TEval eval(binding_);
  // The material list is initialised and each dataset placed on its first row, so names of every
  // level have a current row.
  eval("_INIT_ORDERMATLIST('')");
  binding_.First("frdOrderPosSpec");
  binding_.First("frdFrameFurnCompSpec");
  binding_.First("frdFurnCompItemSpec");
  binding_.First("frdOrderMatList");
  int checked = 0;
  for (const TBindingName& n : BindingNames()) {
    const std::string group = n.group, name = n.name;
    // These groups and _POS_ORDERNO are left out of the check.
    if (group == "Выборка" || group == "Функции" || group == "Отчет" || name == "_POS_ORDERNO") continue;
    TExprValue v;
    EXPECT_TRUE(binding_.GetVariable(name, v)) << name;
    ++checked;
  }
  // The count guards against a loop that checked almost nothing.
  EXPECT_GT(checked, 70);
}

TEST_F(BindingTest, UserFunctions) {
  binding_.SetDocument(&order_, nullptr);
  TEval eval(binding_);
  struct Case {
    const char* expression;
    const char* value;
  };
  const Case cases[] = {
      {"_REPLACESTR('a-b-c', '-', '+')", "a+b+c"},
      {"_REPLACESTR('a-b-c', '-', '-')", "a-b-c"},
      {"_REPLACESTR('', '-', '+')", ""},
      {"_GETCATALOG_FIELDLISTBYID('KV-G043062-177-15;NOPE;KV-GS043062-177-15', 'Unit; ;Article', '|')",
       "шт KV-G043062-177-15||шт KV-GS043062-177-15"},
      {"_GETCATALOG_FIELDLISTBYID('', 'Name', '|')", "???"},
      {"_GETCATALOG_FIELDBYID('KV-G043062-177-15', 'Unit')", "шт"},
      {"_GETCATALOG_FIELDBYID('KV-G043062-177-15', 'NoField')", "???"},
      {"_GETSYSPROP_FIELDLISTBYID('21;22;21', 'GroupName', ';')", "Класс защиты"},
      {"_GETSYSPROP_FIELDLISTBYID('21;22', 'ValueName', ', ')", "Стандарт, RC1"},
      {"_GETFURNITEM_FIELDBYID('KV-G043062-177-15', 'Name')", "Основной запор с редуктором (FHH)"},
      {"_GETFURNITEM_FIELDBYID('KV-G043062-177-15', 'NoField')", "???"},
      {"_GETFURNITEM_FIELDBYID('E-GEAR', 'Name')", "???"},  // an element, not an article
      {"_MONEYBYWORD_RUS(1234.5)", "Одна тысяча двести тридцать четыре рубля /50"},
      {"_order_no + _POS_ORDERNO_X", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // Only the last case contains "_X"; it names an unknown variable and must throw.
    if (std::string(c.expression).find("_X") != std::string::npos) {
      EXPECT_THROW(eval(c.expression), EKvfError) << "an unknown name is an error the builder names";
      continue;
    }
    EXPECT_EQ(eval(c.expression), c.value);
  }
  // With no order bound _MONEYBYWORD_RUS gives "".
  binding_.SetDocument(nullptr, nullptr);
  EXPECT_EQ(eval("_MONEYBYWORD_RUS(10)"), "") << "no order bound";
}

// What the binding could not do reaches the report's warnings (never a message
// box from the middle of a print): a sketch that fails to draw, a function's
// argument that cannot be evaluated; each said once, the report printed.
TEST_F(BindingTest, WhatCouldNotBePrintedBecomesTheReportsWarnings) {
  binding_.SetDocument(&order_, nullptr);
  // The recorder throws for every sketch, standing for a sketch that fails to draw.
  binding_.SketchRecorder = [](double, double, const TkvfConstruction*) -> std::shared_ptr<const TSketchRecording> {
    throw EKvfError("контур не построен");
  };
  TReportTemplate t;
  // 1 / 0 in a function's argument is the argument that cannot be evaluated.
  t.bands.push_back(Band(TBandKind::MasterData, "Pos", "frdOrderPosSpec", "", "[_POS_NO] [_REPLACESTR(1 / 0, '1', '2')]"));
  TReportObject sketch;
  sketch.kind = TObjectKind::Sketch;
  sketch.width = sketch.height = 5;
  t.bands.back().objects.push_back(sketch);
  const TFixedMeasurer m;
  const TPreparedReport report = BuildReport(t, binding_, m);
  EXPECT_FALSE(report.pages.empty());
  // Three warnings: the division said once though both included rows print it, then one per
  // included position's sketch.
  EXPECT_EQ(report.warnings, (std::vector<std::string>{"Деление на ноль",
                                                       "Эскиз позиции 1 не нарисован: контур не построен",
                                                       "Эскиз позиции 3 не нарисован: контур не построен"}))
      << "one argument, the sketches of the included positions 1 and 3: each said once";
  // No message box was shown; the streamed front() is evaluated only when the check fails, that is
  // when the list is not empty.
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
  // BuildReport took the binding's warnings, leaving none behind.
  EXPECT_TRUE(binding_.TakeWarnings().empty()) << "taken by the report";
}

}  // namespace
}  // namespace kvf
