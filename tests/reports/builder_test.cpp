// The builder on small templates with the fixed-metrics measurer: every
// character of size 10 is 2 mm wide and a line 4 mm high.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <functional>
#include <map>

#include "core/error.h"
#include "reports/builder.h"

namespace kvf {
namespace {

// Datasets whose row counts may depend on other datasets' cursors; the
// variable named like a dataset is its 1-based row number. Every call is logged.
class TFakeHost : public TReportHost {
 public:
  // Row counts are functions, so a detail's count can follow the master's current row; Eof uses
  // at(), which throws for a dataset not set up.
  std::map<std::string, std::function<int()>> rows;
  // Cursors are 0-based; operator[] starts an unseen dataset at 0.
  std::map<std::string, int> cursor;
  std::map<std::string, std::function<TExprValue()>> vars;
  std::vector<std::string> log;

  // Only First is logged, so the log shows how often each dataset is restarted.
  void First(const std::string& ds) override {
    cursor[ds] = 0;
    log.push_back("First " + ds);
  }
  void Next(const std::string& ds) override { ++cursor[ds]; }
  bool Eof(const std::string& ds) override { return cursor[ds] >= rows.at(ds)(); }
  // Names in vars come first; a dataset's name gives its cursor plus 1, and any other name returns
  // false, which the builder reports as an error.
  bool GetVariable(const std::string& name, TExprValue& value) override {
    if (vars.count(name)) {
      value = vars.at(name)();
      return true;
    }
    if (!rows.count(name)) return false;
    value = static_cast<double>(cursor[name] + 1);
    return true;
  }
  // CallFunction always declines.
  bool CallFunction(const std::string&, const std::vector<TExprArg>&, TExprValue&) override { return false; }
};

// Text objects are named "T", 4 mm high and 100 mm wide unless given.
TReportObject Text(const std::string& text, double y = 0, double h = 4, double w = 100) {
  TReportObject o;
  o.name = "T";
  o.text = text;
  o.y = y;
  o.height = h;
  o.width = w;
  return o;
}

TReportBand Band(TBandKind kind, double height, std::vector<TReportObject> objects, const std::string& name = {},
                 const std::string& dataset = {}, const std::string& master = {}) {
  TReportBand b;
  b.kind = kind;
  b.height = height;
  b.objects = std::move(objects);
  b.name = name;
  b.dataset = dataset;
  b.master = master;
  return b;
}

// Page 100 mm high with 10 mm margins: 80 mm to print in.
TReportTemplate Page() {
  TReportTemplate t;
  // Only the height is set; the 10 mm margins come with the template.
  t.page.height = 100;
  return t;
}

struct TLine {
  int page;
  double y;
  std::string text;
  // The defaulted == lets EXPECT_EQ compare vectors of lines; operator<< prints them on failure.
  bool operator==(const TLine&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TLine& l) { return os << l.page << "@" << l.y << " " << l.text; }

// The first line of every text, page by page, in placing order.
std::vector<TLine> Lines(const TPreparedReport& r) {
  std::vector<TLine> out;
  for (size_t p = 0; p < r.pages.size(); ++p)
    for (const TPreparedItem& item : r.pages[p].items)
      if (const auto* t = std::get_if<TPreparedText>(&item))
        out.push_back({static_cast<int>(p + 1), t->y, t->lines.empty() ? "" : t->lines[0]});
  return out;
}

TEST(ReportBuilder, BandsPrintInOrderAndADetailStartsOncePerMasterRow) {
  TReportTemplate t = Page();
  // A 1000 mm page, so nothing breaks.
  t.page.height = 1000;
  // The bands are listed out of order: the builder places them by kind, not by their place in the
  // list.
  t.bands = {Band(TBandKind::PageFooter, 5, {Text("низ")}),
             Band(TBandKind::ReportTitle, 5, {Text("заголовок")}),
             Band(TBandKind::PageHeader, 5, {Text("шапка")}),
             Band(TBandKind::MasterHeader, 5, {Text("позиции")}),
             Band(TBandKind::MasterData, 5, {Text("поз [M]")}, "Pos", "M"),
             Band(TBandKind::DetailHeader, 5, {Text("артикулы")}),
             Band(TBandKind::DetailData, 5, {Text("арт [M].[D] №[LINE#]")}, "Art", "D", "Pos"),
             Band(TBandKind::DetailFooter, 5, {Text("конец [M]")}),
             Band(TBandKind::MasterFooter, 5, {Text("итого")}),
             Band(TBandKind::ReportSummary, 5, {Text("подписи")})};
  TFakeHost host;
  // Detail counts by master row: 2, 0 and 1.
  const int details[] = {2, 0, 1};
  host.rows["M"] = [] { return 3; };
  // Reads the master cursor when D is tested, so each master row gets its own count.
  host.rows["D"] = [&] { return details[host.cursor["M"]]; };
  const TFixedMeasurer m;
  const TPreparedReport r = BuildReport(t, host, m);
  std::vector<std::string> texts;
  for (const TLine& l : Lines(r)) texts.push_back(l.text);
  // Master row 2 has no details, so its detail header and footer are left out; LINE# restarts at 1
  // for each master row.
  EXPECT_EQ(texts, (std::vector<std::string>{"заголовок", "шапка", "позиции", "поз 1", "артикулы", "арт 1.1 №1",
                                             "арт 1.2 №2", "конец 1", "поз 2", "поз 3", "артикулы", "арт 3.1 №1",
                                             "конец 3", "итого", "подписи", "низ"}));
  // D is restarted once per master row, the empty one included.
  EXPECT_EQ(host.log, (std::vector<std::string>{"First M", "First D", "First D", "First D"}));
  // the title at the top margin, the page footer at the bottom one
  EXPECT_EQ(Lines(r).front().y, 10);
  // Page height less bottom margin 10 and the footer's 5: 1000 - 10 - 5 = 985.
  EXPECT_EQ(Lines(r).back().y, 1000 - 10 - 5);
}

TEST(ReportBuilder, PagesBreakBeforeTheFooterAndRepeatTheirHeaders) {
  TReportTemplate t = Page();
  TReportBand header = Band(TBandKind::MasterHeader, 10, {Text("шапка таблицы")});
  // The repeating header is printed again below the page header of every page.
  header.repeatOnEveryPage = true;
  t.bands = {Band(TBandKind::PageHeader, 10, {Text("стр [PAGE#] из [TOTALPAGES#]")}), header,
             Band(TBandKind::MasterData, 20, {Text("строка [M]")}, "Rows", "M"),
             Band(TBandKind::PageFooter, 10, {Text("подвал [PAGE#]")})};
  TFakeHost host;
  host.rows["M"] = [] { return 5; };
  const TFixedMeasurer m;
  const TPreparedReport r = BuildReport(t, host, m);
  // 80 mm less header and footer: 10 + 10 + 2 rows of 20 fit above the footer at 80.
  const std::vector<TLine> expected = {
      {1, 10, "стр 1 из 3"}, {1, 20, "шапка таблицы"}, {1, 30, "строка 1"}, {1, 50, "строка 2"}, {1, 80, "подвал 1"},
      {2, 10, "стр 2 из 3"}, {2, 20, "шапка таблицы"}, {2, 30, "строка 3"}, {2, 50, "строка 4"}, {2, 80, "подвал 2"},
      {3, 10, "стр 3 из 3"}, {3, 20, "шапка таблицы"}, {3, 30, "строка 5"}, {3, 80, "подвал 3"}};
  EXPECT_EQ(Lines(r), expected);
  EXPECT_EQ(host.log, (std::vector<std::string>{"First M"})) << "a bare [TOTALPAGES#] is filled in after one pass";

  // the count inside an expression: built twice, the first pass only counting
  t.bands.back().objects[0].text = "подвал [IIF(\"PAGE#\" = \"totalpages#\", 'последняя', 'далее')]";
  host.log.clear();
  std::vector<std::string> footers;
  for (const TLine& l : Lines(BuildReport(t, host, m)))
    if (l.text.rfind("подвал", 0) == 0) footers.push_back(l.text);
  // Only on page 3 of 3 is PAGE# equal to TOTALPAGES#; the double-quoted names are read as
  // variables and the lower case of the second does not matter.
  EXPECT_EQ(footers, (std::vector<std::string>{"подвал далее", "подвал далее", "подвал последняя"}));
  // The second First M is the extra counting pass.
  EXPECT_EQ(host.log, (std::vector<std::string>{"First M", "First M"}));
}

TEST(ReportBuilder, StretchingTextPushesWhatIsBelowAndGrowsItsBand) {
  TReportTemplate t = Page();
  TReportObject memo = Text("один два три четыре", 0, 4, 18);  // 9 characters a line: 3 lines
  memo.stretch = true;
  // "ниже" is 5 mm down, under the memo; "рядом" is moved to x 30, beside the memo's 18 mm.
  TReportBand band = Band(TBandKind::MasterData, 10, {memo, Text("ниже", 5), Text("рядом", 0, 4, 50)}, "B", "M");
  band.objects[2].x = 30;
  band.objects[2].stretchToBand = true;
  band.stretch = true;
  t.bands = {band, Band(TBandKind::ReportSummary, 5, {Text("после")})};
  TFakeHost host;
  host.rows["M"] = [] { return 1; };
  const TFixedMeasurer m;
  const TPreparedReport r = BuildReport(t, host, m);
  const auto& items = r.pages[0].items;
  const auto& grown = std::get<TPreparedText>(items[0]);
  // 2 mm a character in 18 mm: "один два" (8 characters) fits, adding " три" would make 12.
  EXPECT_EQ(grown.lines, (std::vector<std::string>{"один два", "три", "четыре"}));
  // 3 lines of 4 mm.
  EXPECT_DOUBLE_EQ(grown.height, 12);
  // The memo grew by 12 - 4 = 8, added to "ниже"'s y of 5 below the band's top at 10.
  EXPECT_DOUBLE_EQ(std::get<TPreparedText>(items[1]).y, 10 + 5 + 8) << "below the memo: pushed by its growth";
  EXPECT_DOUBLE_EQ(std::get<TPreparedText>(items[2]).y, 10) << "beside it: stays";
  // The band's lowest object is "ниже": 5 + 8 + 4 = 17 mm, and stretchToBand gives "рядом" that
  // height.
  EXPECT_DOUBLE_EQ(std::get<TPreparedText>(items[2]).height, 17) << "and reaches down to the grown band's bottom";
  EXPECT_DOUBLE_EQ(std::get<TPreparedText>(items[3]).y, 10 + 17) << "the band grew to its lowest object";
}

TEST(ReportBuilder, AStretchingTextLongerThanAPageIsCutWithAnEllipsis) {
  TReportTemplate t = Page();  // 80 mm to print in: 20 lines of 4 mm
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "abcdefghij";  // 200 000 characters, 10 a line of 20 mm
  TReportObject memo = Text(text, 0, 4, 20);
  memo.stretch = true;
  TReportBand band = Band(TBandKind::ReportSummary, 4, {memo, Text("под текстом", 4)});
  band.stretch = true;
  t.bands = {band};
  TFakeHost host;
  const TFixedMeasurer m;
  const TPreparedReport r = BuildReport(t, host, m);
  ASSERT_EQ(r.pages.size(), 1u);
  const auto& cut = std::get<TPreparedText>(r.pages[0].items[0]);
  // 80 mm of 4 mm lines: 20 lines, the rest dropped.
  ASSERT_EQ(cut.lines.size(), 20u);
  EXPECT_EQ(cut.lines[18], "abcdefghij");
  EXPECT_EQ(cut.lines.back(), "abcdefghi…") << "the last line ends in an ellipsis and still fits";
  EXPECT_DOUBLE_EQ(cut.height, 80);
}

TEST(ReportBuilder, EmptyDataAndBlocksTallerThanAPage) {
  TReportTemplate t = Page();
  // No rows and no printIfEmpty: neither this band nor the master header above it is printed.
  TReportBand empty = Band(TBandKind::MasterData, 5, {Text("нет строк")}, "E", "Empty");
  TReportBand shown = empty;
  shown.name = "S";
  // With printIfEmpty the band prints once though it has no rows.
  shown.printIfEmpty = true;
  shown.objects[0].text = "пусто";
  // 500 mm is taller than the 80 mm to print in; each of its two rows starts a page of its own at
  // the top margin.
  TReportBand tall = Band(TBandKind::MasterData, 500, {Text("высокая")}, "Tall", "Two");
  t.bands = {Band(TBandKind::MasterHeader, 5, {Text("шапка пустых")}), empty, shown, tall,
             Band(TBandKind::PageFooter, 10, {Text("подвал")})};
  TFakeHost host;
  host.rows["Empty"] = [] { return 0; };
  host.rows["Two"] = [] { return 2; };
  const TFixedMeasurer m;
  const TPreparedReport r = BuildReport(t, host, m);
  const std::vector<TLine> expected = {{1, 10, "пусто"}, {2, 10, "высокая"}, {2, 80, "подвал"}, {3, 10, "высокая"},
                                       {3, 80, "подвал"}};
  std::vector<TLine> lines = Lines(r);
  // The first page's footer is left out of the comparison; the others stay at 100 - 10 - 10 = 80.
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const TLine& l) { return l.page == 1 && l.text == "подвал"; }),
              lines.end());
  EXPECT_EQ(lines, expected) << "the header of an empty band without printIfEmpty is not printed either";
  EXPECT_EQ(r.pages.size(), 3u);
}

TEST(ReportBuilder, GroupsCloseOnTheirLastRowAndTotalsRestartWithTheirScope) {
  TReportTemplate t = Page();
  TReportBand group = Band(TBandKind::GroupHeader, 5, {Text("группа [G]")});
  // The header is printed again whenever the value of [G] changes.
  group.condition = "[G]";
  t.bands = {Band(TBandKind::PageHeader, 5, {Text("перенос [SUM(V, Rows)]")}),
             Band(TBandKind::MasterHeader, 5, {Text("шапка")}), group,
             Band(TBandKind::MasterData, 10, {Text("[M]: [V]")}, "Rows", "M"),
             Band(TBandKind::GroupFooter, 5, {Text("итого [G]: [SUM(V, Rows)] из [COUNT(Rows)], [MIN(V,Rows)]..[MAX( V , Rows )]")}),
             Band(TBandKind::MasterFooter, 5, {Text("всего [SUM(V, Rows) #N0.00]")}),
             Band(TBandKind::ReportSummary, 5, {Text("сумма [SUM(V, Rows)]")}),
             Band(TBandKind::PageFooter, 10, {Text("стр [PAGE#]: [SUM(V, Rows)]")})};
  TFakeHost host;
  const double values[] = {0.1, 0.2, 0.1, 0.1, 0.1};
  host.rows["M"] = [] { return 5; };
  // G is "А" for rows 0 and 1 and "Б" for rows 2 to 4.
  host.vars["G"] = [&] { return TExprValue(host.cursor["M"] < 2 ? "А" : "Б"); };
  // The guard gives 0 once the cursor is past the last row, where values has no element.
  host.vars["V"] = [&] { return TExprValue(host.cursor["M"] < 5 ? values[host.cursor["M"]] : 0.0); };
  const TFixedMeasurer m;
  std::vector<std::string> texts;
  for (const TLine& l : Lines(BuildReport(t, host, m))) texts.push_back(std::to_string(l.page) + " " + l.text);
  // 65 mm below the page header: row 5 goes over to page 2
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "1 перенос 0", "1 шапка", "1 группа А", "1 1: 0,1", "1 2: 0,2", "1 итого А: 0,3 из 2, 0,1..0,2",
                       "1 группа Б", "1 3: 0,1", "1 4: 0,1", "1 стр 1: 0,5",
                       "2 перенос 0", "2 5: 0,1", "2 итого Б: 0,3 из 3, 0,1..0,1", "2 всего 0,60", "2 сумма 0,6",
                       "2 стр 2: 0,1"}))
      << "sums exact (0.1 + 0.2 is 0,3), the page total restarting on each page";
}

// Positions of 20 mm (kept together or not), each with its articles of 10 mm,
// on 80 mm pages with a 5 mm footer.
TReportTemplate Positions(bool keepTogether, const std::string& footer) {
  TReportTemplate t = Page();
  TReportBand master = Band(TBandKind::MasterData, 20, {Text("поз [M]")}, "Pos", "M");
  master.keepTogether = keepTogether;
  t.bands = {master, Band(TBandKind::DetailData, 10, {Text("арт [M].[D]")}, "Art", "D", "Pos"),
             Band(TBandKind::PageFooter, 5, {Text(footer)})};
  return t;
}

TEST(ReportBuilder, ARowKeptTogetherMovesWithItsDetailsToTheNextPage) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept together" : "free");
    const TReportTemplate t = Positions(keep, "стр [PAGE#]: [COUNT(Art)]");
    TFakeHost host;
    host.rows["M"] = [] { return 2; };
    host.rows["D"] = [] { return 3; };
    const TFixedMeasurer m;
    std::vector<std::string> texts;
    for (const TLine& l : Lines(BuildReport(t, host, m))) texts.push_back(std::to_string(l.page) + " " + l.text);
    // one position takes 50 mm: the second one starts at 60 and does not fit in 75
    const std::vector<std::string> kept = {"1 поз 1", "1 арт 1.1", "1 арт 1.2", "1 арт 1.3", "1 стр 1: 3",
                                           "2 поз 2", "2 арт 2.1", "2 арт 2.2", "2 арт 2.3", "2 стр 2: 3"};
    const std::vector<std::string> free = {"1 поз 1", "1 арт 1.1", "1 арт 1.2", "1 арт 1.3", "1 поз 2", "1 стр 1: 3",
                                           "2 арт 2.1", "2 арт 2.2", "2 арт 2.3", "2 стр 2: 3"};
    // Free, "поз 2" runs from 60 to 80, above the footer at 85, and stays on page 1 while its
    // articles go over; kept together it moves with them. COUNT(Art) is 3 on each page either way.
    EXPECT_EQ(texts, keep ? kept : free);
  }
}

// Pages go to the sink as they are done, while the data still runs, and a
// page on which a row kept together began stays until the row is done (it
// may be taken back); the page count comes as a mark replaced at the end.
TEST(ReportBuilder, PagesReachTheSinkAsTheyAreDone) {
  struct TSink : TPageSink {
    TFakeHost* host = nullptr;
    std::vector<int> rowWhenHandedOn;
    TPreparedReport pages;
    // Records the master cursor at the moment each page arrives.
    void Page(TPreparedPage&& page) override {
      rowWhenHandedOn.push_back(host->cursor["M"]);
      pages.pages.push_back(std::move(page));
    }
  };
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept together" : "free");
    const TReportTemplate t = Positions(keep, "стр [PAGE#] из [TOTALPAGES#]");
    TFakeHost host;
    host.rows["M"] = [] { return 20; };
    host.rows["D"] = [] { return 3; };
    const TFixedMeasurer m;
    TSink sink;
    sink.host = &host;
    // built.pages is the page count; TOTALPAGES# stays a mark in the pages the sink received.
    const TBuiltReport built = BuildReport(t, host, m, sink);
    host.cursor.clear();
    // The same template built again without a sink, for comparison.
    const TPreparedReport whole = BuildReport(t, host, m);
    ASSERT_EQ(built.pages, whole.pages.size());
    ASSERT_EQ(sink.pages.pages.size(), whole.pages.size());
    EXPECT_TRUE(built.totalPagesMarked);
    for (TPreparedPage& page : sink.pages.pages)
      for (TPreparedItem& item : page.items)
        if (auto* text = std::get_if<TPreparedText>(&item)) ReplaceTotalPages(*text, built.pages);
    EXPECT_EQ(Lines(sink.pages), Lines(whole));
    EXPECT_EQ(Lines(whole).back().text, fmt::format("стр {0} из {0}", whole.pages.size()));
    // The gap between hand-overs stays within 3 master rows, so the sink never waits for the whole
    // report.
    EXPECT_LT(sink.rowWhenHandedOn.front(), 3) << "the first page went on while the positions were printing";
    for (size_t i = 1; i < sink.rowWhenHandedOn.size(); ++i)
      EXPECT_LE(sink.rowWhenHandedOn[i] - sink.rowWhenHandedOn[i - 1], 3) << "never more than a page or two held";
  }
}

TEST(ReportBuilder, ARowWithAPageBreakAfterItCountsOnItsOwnPage) {
  TReportTemplate t = Page();
  TReportBand row = Band(TBandKind::MasterData, 10, {Text("строка [M]")}, "Rows", "M");
  // Each row is followed by a break; the last row's break must not add an empty page.
  row.pageBreakAfter = true;
  t.bands = {row, Band(TBandKind::PageFooter, 5, {Text("на странице [COUNT(Rows)]")})};
  TFakeHost host;
  host.rows["M"] = [] { return 2; };
  const TFixedMeasurer m;
  std::vector<std::string> texts;
  for (const TLine& l : Lines(BuildReport(t, host, m))) texts.push_back(std::to_string(l.page) + " " + l.text);
  // COUNT(Rows) restarts on each page: 1 on both.
  EXPECT_EQ(texts, (std::vector<std::string>{"1 строка 1", "1 на странице 1", "2 строка 2", "2 на странице 1"}))
      << "no empty page after the last row";
}

TEST(ReportBuilder, IifEvaluatesOnlyTheBranchItChoosesAndTakesTotals) {
  TReportTemplate t = Page();
  // Nope is an unknown name, so any branch holding it would throw if evaluated.
  t.bands = {Band(TBandKind::MasterData, 5, {Text("[V]")}, "Rows", "M"),
             Band(TBandKind::ReportSummary, 5,
                  {Text("[IIF(SUM(V, Rows) > 2, 'много: ' + SUM(V, Rows), Nope)] [iif(1 = 2, Nope, 'нет')]")})};
  TFakeHost host;
  host.rows["M"] = [] { return 2; };
  // Two rows of 1.5: SUM is 3 > 2, so the first IIF gives 'много: ' + 3; 1 = 2 is false, so the
  // lowercase iif gives 'нет'.
  host.vars["V"] = [&] { return TExprValue(1.5); };
  const TFixedMeasurer m;
  const std::vector<TLine> lines = Lines(BuildReport(t, host, m));
  // Two data lines and the summary.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].text, "много: 3 нет");
}

TEST(ReportBuilder, AFailingExpressionNamesItsBandAndObject) {
  TReportTemplate t = Page();
  TReportObject o = Text("Итого [Nope + 1]");
  o.name = "TotalMemo";
  t.bands = {Band(TBandKind::ReportSummary, 5, {o}, "Summary")};
  TFakeHost host;
  const TFixedMeasurer m;
  try {
    BuildReport(t, host, m);
    ADD_FAILURE();
  } catch (const EKvfError& e) {
    // The message gives the band name, the object name and the expression before the error itself.
    EXPECT_NE(std::string(e.what()).find("Полоса Summary, объект TotalMemo: [Nope + 1]:"), std::string::npos) << e.what();
  }
  // A hostile expression of 40 000 characters: named, its text cut in the message.
  std::string deep;
  // 10 000 opening parentheses, then 1 and 10 000 closing ones.
  for (int i = 0; i < 10000; ++i) deep = "(" + deep;
  t.bands[0].objects[0].text = "[" + deep + "1" + std::string(10000, ')') + "]";
  try {
    BuildReport(t, host, m);
    ADD_FAILURE();
  } catch (const EKvfError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Полоса Summary, объект TotalMemo: [((("), std::string::npos) << text.substr(0, 300);
    // The error names the nesting limit of 200 levels.
    EXPECT_NE(text.find("вложенность глубже 200 уровней"), std::string::npos) << text.substr(0, 300);
    // The expression is cut in the message: under 600 characters for an expression of over 20 000.
    EXPECT_LT(text.size(), 600u);
  }
}

}  // namespace
}  // namespace kvf
