// The calculation of a sash's complement on small catalogs made by each test.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/row_chooser.h"
#include "core/error.h"
#include "core/setup.h"
#include "engine/calc.h"
#include "engine/furn_comp.h"
#include "engine/order.h"
#include "support/catalog_fixture.h"
#include "support/scripted_ui.h"

namespace kvf {
namespace {

using test::TRow;
TFieldValue S(const char* s) { return std::string(s); }
TFieldValue I(int64_t v) { return v; }

// Each test fills fx_ with its own small catalog through the helper methods, then builds positions
// in order_ and calculates them. All rows share one key counter, key_, which increases with every
// Art, Line or hand-written keyed row.
class EngineTest : public ::testing::Test {
 protected:
  // ParamList rows referenced by Choice: 101 holds the falz values (12, 20, 9), 201 holds dorn
  // mass 15, 301 holds stulp type 1, and 401, 402 and 404 hold open types 0, 1 and 2. Complect K
  // is the main complect with sides, H sits in group 30 with no sides, and both currencies have
  // rate 1, so prices stay as the catalog gives them unless a test changes the rates.
  void SetUp() override {
    fx_.Insert("ParamList.DB", {{"ID", I(101)}, {"FalzLuft", I(12)}, {"FalzSize", I(20)}, {"FalzPos", I(9)}});
    fx_.Insert("ParamList.DB", {{"ID", I(201)}, {"DornMass", 15.0}});
    fx_.Insert("ParamList.DB", {{"ID", I(301)}, {"StulpType", I(1)}});
    fx_.Insert("ParamList.DB", {{"ID", I(401)}, {"OpenType", I(0)}});
    fx_.Insert("ParamList.DB", {{"ID", I(402)}, {"OpenType", I(1)}});
    fx_.Insert("ParamList.DB", {{"ID", I(404)}, {"OpenType", I(2)}});
    Complect("K", 1);
    Complect("H", 0, 30);
    order_.FCurrencyRates = {{0, 1.0f}, {1, 1.0f}};
    order_.FCurrencyID = 1;
  }
  void TearDown() override {
    // DebugMode belongs to the global setup, so a test that switches it on must not leave it on
    // for the tests that run after it.
    kvf::Setup().DebugMode = false;
  }

  // A main complect with the four sides of a rectangle (handle on side 3).
  void Complect(const char* id, int image, int group = 10) {
    // Only group 10 complects get side rows. Sides 1 to 5 are written: side 1 is banded, side 3
    // has the handle and the open mode, and side 5 is also marked handled even though a rectangle
    // has no fifth side.
    fx_.Insert("FrnComp.DB", {{"ID", S(id)}, {"Name", std::string("Комплект ") + id}, {"Group", I(group)},
                              {"Image", I(image)}, {"Direct", I(1)}, {"ScrColor", I(255)}});
    if (group != 10) return;
    for (int side = 1; side <= 5; ++side)  // side 5 does not exist on a rectangle
      fx_.Insert("FrnSide.DB", {{"ID", S(id)}, {"Side", I(side)}, {"Handled", I(side == 3 || side == 5)},
                                {"HandleDirect", I(1)}, {"Banded", I(side == 1)}, {"OpenMode", I(side == 3)},
                                {"RotSide", I(1)}});
  }
  void Item(const char* id, TRow flags = {}) {
    // The flags come in by value, so the caller's row stays untouched while ID and Name are
    // appended.
    flags.push_back({"ID", S(id)});
    flags.push_back({"Name", std::string("Элемент ") + id});
    fx_.Insert("FrnItem.DB", flags);
  }
  void Article(const char* id, bool isVirtual = false) {
    fx_.Insert("Catalog.DB", {{"ID", S(id)}, {"Name", S(id)}, {"Virtual", I(isVirtual)}});
  }
  void Art(const char* element, const char* article, TRow conditions = {}) {
    conditions.push_back({"ID", S(element)});
    conditions.push_back({"CatalogID", S(article)});
    // The shared key counter gives every FrnArt row a higher key than any row inserted before it.
    conditions.push_back({"Key", I(++key_)});
    fx_.Insert("FrnArt.DB", conditions);
  }
  void Line(const char* complect, const char* element, TRow fields = {}) {
    fields.push_back({"ID", S(complect)});
    fields.push_back({"Item", S(element)});
    fields.push_back({"Key", I(++key_)});
    // Number defaults to 1 unless the caller already supplied it, so the row never holds two
    // Number fields.
    bool hasNumber = false;
    for (const auto& f : fields) hasNumber = hasNumber || f.first == "Number";
    if (!hasNumber) fields.push_back({"Number", I(1)});
    fx_.Insert("FrnSet.DB", fields);
  }
  // An element with one article of the same name.
  void Simple(const char* element, const char* article, TRow flags = {}) {
    Item(element, flags);
    Article(article);
    Art(element, article);
  }

  // The catalog is opened once, on the first call, guarded by open_. Figure 1 maps to layout 1,
  // figure 2 to layout 0, and anything else to layout 2. The returned reference points to the
  // object held by the position, not to the vector slot, so it stays valid when later calls grow
  // order_.Positions.
  TkvfConstruction& Position(int b, int h, int figure = 0, int x = 0, int y = 0) {
    if (!open_) {
      fx_.OpenDM();
      open_ = true;
    }
    auto p = order_.NewPosition();
    p->FSashLayout = figure == 1 ? 1 : figure == 2 ? 0 : 2;
    // 201 is the same id as the dorn-mass row inserted in SetUp.
    p->BuildOutlines({b, h, figure, x, y}, 201);
    order_.Positions.push_back(std::move(p));
    return *order_.Positions.back();
  }
  // Every choice uses system 1200, profile P70, colour WH and the ParamList ids from SetUp. Flugel
  // type 401 is open type 0. Only sash1 receives the complect and dorn type; sash2 keeps its
  // default unless the test sets it.
  static TkvfFittingsChoice Choice(const char* complect, TkvfSashChoice sash = {}) {
    TkvfFittingsChoice c;
    c.FFurnSys = "1200";
    c.FProfSys = "P70";
    c.FFurnColor = "WH";
    c.FFalzType = 101;
    c.FStulpType = 301;
    c.FFlugelType = 401;
    sash.FComplect = complect;
    sash.FDornType = 201;
    c.sash1 = sash;
    return c;
  }
  // Each item is written as "article xcount", with " sN" appended when it has a side number, e.g.
  // "A-SUB1 x6 s2". A sash without a complement yields an empty list.
  static std::vector<std::string> Lines(const TkvfFlugel& sash) {
    std::vector<std::string> lines;
    if (!sash.FComplement) return lines;
    for (const TkvfFurnItem& i : sash.FComplement->Items)
      lines.push_back(i.FArticle + " x" + std::to_string(i.FCount) + (i.FSideNo ? " s" + std::to_string(i.FSideNo) : ""));
    return lines;
  }
  // Returns the message of an EKvfError, or an empty string when SetFittings succeeds. Any other
  // exception passes through to the test.
  std::string Error(TkvfConstruction& p, const TkvfFittingsChoice& c) {
    try {
      p.SetFittings(c);
    } catch (const EKvfError& e) {
      return e.what();
    }
    return {};
  }

  test::TScriptedUi ui_;
  test::TCatalogFixture fx_;
  TkvfOrder order_;
  bool open_ = false;
  int key_ = 0;
};

// Of the first six calls, the two equal "A" lines merge into one line of count 2+3=5 and lose
// their histories. The line with length 1200.5 stays separate. The zero-count line, the virtual
// article V and the empty article add no line of their own, leaving 2 items. Calls with the debug
// flag set are never merged and each keeps its history, so two of them raise the count to 4.
TEST_F(EngineTest, AddItemMergesEqualLinesUnlessDebugging) {
  Article("A");
  Article("V", true);
  TkvfConstruction& p = Position(700, 1400);
  TkvfFurnComp comp(p.FFlugel1.get());
  comp.AddItem("A", "K", 1, 2, "c", 0, false, "h1");
  comp.AddItem("A", "K", 1, 3, "c", 0, false, "h2");
  comp.AddItem("A", "K", 1, 1, "c", 1200.5f, false, "");
  comp.AddItem("A", "K", 1, 0, "c", 0, false, "");
  comp.AddItem("V", "K", 1, 1, "c", 0, false, "");
  comp.AddItem("", "K", 1, 1, "c", 0, false, "");
  ASSERT_EQ(comp.Items.size(), 2u);
  EXPECT_EQ(comp.Items[0].FCount, 5);
  EXPECT_EQ(comp.Items[0].FHistory, "");
  comp.AddItem("A", "K", 1, 1, "c", 0, true, "h3");
  comp.AddItem("A", "K", 1, 1, "c", 0, true, "h4");
  ASSERT_EQ(comp.Items.size(), 4u);
  EXPECT_EQ(comp.Items[3].FHistory, "h4");
}

TEST_F(EngineTest, SidesTakeTheUserHandleHeightOrTheMiddleAndIgnoreUnknownSides) {
  TkvfConstruction& p = Position(700, 1400);
  TkvfSashChoice user;
  user.FUserDefineHeight = true;
  user.FUserHandleHeight = 1050;
  p.SetFittings(Choice("K", user));
  // sides is a reference into the sash, so after the second SetFittings it shows the recalculated
  // values.
  const auto& sides = p.FFlugel1->FSides;
  EXPECT_EQ(sides[2].FHandleHeight, 1050);
  EXPECT_TRUE(sides[0].FHinged);
  EXPECT_TRUE(sides[2].FOpenMark);
  EXPECT_EQ(sides[2].FApexSide, 0);
  EXPECT_EQ(p.FFlugel1->FComplement->FHingeImage, 20);
  EXPECT_EQ(p.FFlugel1->FComplement->FHingeColor, 255);
  p.SetFittings(Choice("K"));
  EXPECT_EQ(sides[2].FHandleHeight, 700);  // the middle of a 1400 mm side
}

// Limits are whole centimetres compared against a width in millimetres: 394 stays below FFBMin 40,
// 395 reaches it, 800 still fits FFBMax 80, and 815 passes it. Both limits are inclusive.
TEST_F(EngineTest, SizeRowsApplyFromTheirMinimumAndUpToTheirMaximumIncluded) {
  Simple("E1", "A-40");
  Simple("E2", "A-80");
  Line("K", "E1", {{"FFBMin", I(40)}});
  Line("K", "E2", {{"FFBMin", I(41)}, {"FFBMax", I(80)}});
  struct Case { int b; std::vector<std::string> lines; };
  for (const Case& c : {Case{394, {}}, Case{395, {"A-40 x1"}}, Case{800, {"A-40 x1", "A-80 x1"}},
                        Case{815, {"A-40 x1"}}}) {
    SCOPED_TRACE(c.b);
    TkvfConstruction& p = Position(c.b, 1000);
    p.SetFittings(Choice("K"));
    EXPECT_EQ(Lines(*p.FFlugel1), c.lines);
  }
}

// The quote inside the codes must match literally. The K'Q complect finds only its own line, not
// the line filed under K, so E'1 appears once.
TEST_F(EngineTest, CodesWithQuotesAreFilteredAsThemselves) {
  Complect("K'Q", 1);
  Simple("E'1", "A'1");
  Line("K'Q", "E'1");
  Line("K", "E'1");  // the same element under the plain complect
  TkvfConstruction& p = Position(700, 1000);
  p.SetFittings(Choice("K'Q"));
  EXPECT_EQ(Lines(*p.FFlugel1), (std::vector<std::string>{"A'1 x1"}));
  EXPECT_EQ(p.FFlugel1->FComplement->FComplect, "K'Q");
}

TEST_F(EngineTest, CountsFollowStepsAndThresholdSchemes) {
  // Thresholds count once reached, with 120 counting at 120, and spaces after the separator are
  // allowed. In the third scheme only 80 and 100 count at 200, because "x" and "-1" add nothing.
  EXPECT_EQ(CountScaleSteps("80;120", 79), 0);
  EXPECT_EQ(CountScaleSteps("80; 120", 120), 2);
  EXPECT_EQ(CountScaleSteps("80;x;-1;100", 200), 2);
  Simple("STEP", "A-STEP");
  Simple("SCHEME", "A-SCHEME");
  Line("K", "STEP", {{"ScaleCondition", I(1)}, {"ScaleStart", I(60)}, {"ScaleStep", I(25)}, {"ScaleNum", I(1)}});
  Line("K", "SCHEME", {{"ScaleCondition", I(1)}, {"ScaleScheme", S("80;120")}, {"ScaleNum", I(1)}});
  struct Case { int b; int step, scheme; };
  // Trace for width 850: the step line starts at 60 with step 25, so 60 and 85 are reached and the
  // count is 1+2=3; the scheme reaches 80 but not 120, giving 1+1=2. The expected lines are in
  // article order, SCHEME before STEP, even though STEP's rows were inserted first.
  for (const Case& c : {Case{590, 1, 1}, Case{600, 2, 1}, Case{840, 2, 2}, Case{850, 3, 2}, Case{1200, 4, 3}}) {
    SCOPED_TRACE(c.b);
    TkvfConstruction& p = Position(c.b, 1000);
    p.SetFittings(Choice("K"));
    EXPECT_EQ(Lines(*p.FFlugel1),
              (std::vector<std::string>{"A-SCHEME x" + std::to_string(c.scheme), "A-STEP x" + std::to_string(c.step)}));
  }
}

// Each complect carries one catalog mistake: side number 9 in FFL1No, an FFL21 condition on a
// single sash with no neighbour, and a zero scale step under condition 2. NOSTEP has scale
// condition 7 with a zero step and calculates normally, and EMPTY has a line with an empty
// element.
TEST_F(EngineTest, CatalogMistakesStopWithTheirMessages) {
  Simple("E", "A");
  Line("K", "E", {{"FFL1Min", I(100)}, {"FFL1No", I(9)}});
  Complect("M8", 1);
  Line("M8", "E", {{"FFL21Min", I(100)}, {"FFL21No", I(1)}});
  Complect("M12", 1);
  Line("M12", "E", {{"ScaleCondition", I(2)}, {"ScaleStep", I(0)}});
  Complect("NOSTEP", 1);
  Line("NOSTEP", "E", {{"ScaleCondition", I(7)}, {"ScaleStep", I(0)}, {"Number", I(2)}});
  Complect("EMPTY", 1);
  Line("EMPTY", "");
  TkvfConstruction& p = Position(700, 1400);
  EXPECT_EQ(Error(p, Choice("K")),
            "В БД наборов фурнитуры в комплекте [Комплект K]\r\nсодержится элемент фурнитуры [Элемент E],\r\nдля "
            "которого определены условия установки, зависящие от\r\nдлины стороны, на которую он "
            "устанавливается.\r\nНомер 1-ой расчетной стороны в условиях определен неверно!");
  EXPECT_FALSE(p.FFlugel1->FComplement);  // created by the failing call, removed again
  EXPECT_EQ(Error(p, Choice("M8")),
            "В БД наборов фурнитуры в комплекте [Комплект M8]\r\nсодержится элемент фурнитуры [Элемент E],\r\nдля "
            "которого определены условия установки, зависящие от\r\nдлины стороны смежной створки.\r\nСмежная створка "
            "не установлена. Установите сначала створку.");
  EXPECT_EQ(Error(p, Choice("M12")),
            "В БД наборов фурнитуры в комплекте [Комплект M12]\r\nсодержится элемент фурнитуры [Элемент E],\r\nимеющий "
            "масштабирование и шаг равный нулю!");
  EXPECT_EQ(Error(p, Choice("NOSTEP")), "");
  // Under condition 7 the zero step is not used, and the line's Number of 2 gives the count.
  EXPECT_EQ(Lines(*p.FFlugel1), (std::vector<std::string>{"A x2"}));
  EXPECT_EQ(Error(p, Choice("EMPTY")),
            "В БД наборов фурнитуры в комплекте\r\n[Комплект EMPTY] содержится пустой элемент!");
  EXPECT_TRUE(p.FFlugel1->FComplement);  // it existed before: the choice stays, without items
  EXPECT_TRUE(p.FFlugel1->FComplement->Items.empty());
  TkvfFittingsChoice t = Choice("K");
  // Open type 2 (row 404) rejects complect K by its code.
  t.FFlugelType = 404;
  EXPECT_EQ(Error(p, t), "Не допускается установка комплекта [K] на T-образную створку!");
  TkvfFittingsChoice noDorn = Choice("NOSTEP");
  noDorn.sash1.FDornType = 0;
  EXPECT_EQ(Error(p, noDorn), "В БД параметров дорнмасса отсутствуют данные для кода [0]!");
}

// The passive sash P keeps the KEEP line whose UseIfArt names an article the main sash actually
// received (A-ACT) and drops the one naming A-OTHER. LONG needs side 3 of the neighbouring sash to
// be at least 1500, which the 1600 high construction gives and the 1400 high one does not.
TEST_F(EngineTest, PassiveSashReadsTheMainSashArticlesAndSides) {
  Simple("ACT", "A-ACT");
  Simple("KEEP", "A-KEEP");
  Simple("LONG", "A-LONG");
  Line("K", "ACT");
  Complect("P", 0);
  Line("P", "KEEP", {{"UseIfArt", S("A-ACT")}});
  Line("P", "KEEP", {{"UseIfArt", S("A-OTHER")}, {"Number", I(5)}});
  Line("P", "LONG", {{"FFL21No", I(3)}, {"FFL21Min", I(1500)}});
  TkvfConstruction& p = Position(1400, 1600, 2, 700, 700);
  TkvfFittingsChoice c = Choice("K");
  c.sash2.FComplect = "P";
  c.sash2.FDornType = 201;
  p.SetFittings(c);
  EXPECT_EQ(Lines(*p.FFlugel2), (std::vector<std::string>{"A-KEEP x1", "A-LONG x1"}));
  TkvfConstruction& lower = Position(1400, 1400, 2, 700, 700);
  lower.SetFittings(c);
  EXPECT_EQ(Lines(*lower.FFlugel2), (std::vector<std::string>{"A-KEEP x1"}));
  TkvfFittingsChoice passiveOnly = c;
  passiveOnly.sash1 = {};
  TkvfConstruction& alone = Position(1400, 1400, 2, 700, 700);
  // Without a main sash the article reference cannot be resolved and the calculation fails. Only
  // the first 100 bytes are compared, and both sides are cut at the same byte.
  EXPECT_EQ(Error(alone, passiveOnly).substr(0, 100),
            std::string("В БД наборов фурнитуры в комплекте [Комплект P]\r\nсодержится элемент фурнитуры [Элемент KEEP],\r\nдля "
                        "которого определена ссылка на артикул смежной штульповой створки.").substr(0, 100));
}

TEST_F(EngineTest, PartnerSystemRuleAndEmptyChoices) {
  TkvfConstruction& p = Position(1400, 1400, 2, 700, 700);
  TkvfFittingsChoice c = Choice("K");
  c.sash2.FComplect = "K";
  c.sash2.FDornType = 201;
  p.SetFittings(c);
  ASSERT_TRUE(p.FFlugel2->FComplement);
  p.FFlugel1->SetFittings("1200", "P70", "WH", c.sash1);  // same system: the passive sash keeps its fittings
  EXPECT_TRUE(p.FFlugel2->FComplement);
  p.FFlugel1->SetFittings("1300", "P70", "WH", c.sash1);  // another system drops them
  EXPECT_FALSE(p.FFlugel2->FComplement);
  EXPECT_FALSE(p.FFlugel2->FSides[2].FHandled);
  p.FFlugel1->SetFittings("1300", "P70", "WH", TkvfSashChoice{});  // an empty choice clears the sash
  EXPECT_FALSE(p.FFlugel1->FComplement);
  EXPECT_FALSE(p.FFlugel1->FSides[0].FHinged);
  TkvfSashChoice handleOnly;
  handleOnly.FHandle = "H";
  TkvfFittingsChoice noMain = Choice("");
  noMain.sash1 = handleOnly;
  noMain.sash1.FDornType = 201;
  // A handle choice without a main complect is rejected with the empty complect code in the
  // message, and no complement is left on the sash.
  EXPECT_EQ(Error(p, noMain), "Комплект фурнитуры [] не найден в документации!");
  EXPECT_FALSE(p.FFlugel1->FComplement);
}

// The virtual SET expands into its sub-elements: counts multiply, so SUB1 gets 3x2=6 and SUB2 gets
// 3x1=3. SUB1 has no side of its own and takes the line's side 2, while SUB2's own ItemSideNo of 4
// wins.
TEST_F(EngineTest, VirtualAndCompositeElements) {
  Item("SET", {{"Virtual", I(1)}});
  Simple("SUB1", "A-SUB1");
  Simple("SUB2", "A-SUB2");
  fx_.Insert("FrnItoI.DB", {{"ID", S("SET")}, {"Item", S("SUB1")}, {"Number", I(2)}});
  fx_.Insert("FrnItoI.DB", {{"ID", S("SET")}, {"Item", S("SUB2")}, {"Number", I(1)}, {"ItemSideNo", I(4)}});
  Line("K", "SET", {{"Number", I(3)}, {"ItemSideNo", I(2)}});
  TkvfConstruction& p = Position(700, 1400);
  p.SetFittings(Choice("K"));
  EXPECT_EQ(Lines(*p.FFlugel1), (std::vector<std::string>{"A-SUB1 x6 s2", "A-SUB2 x3 s4"}));
}

TEST_F(EngineTest, OnlyTheMainComplectKeepsTheUserHandleHeight) {
  Simple("GEAR", "A-GEAR");
  Art("GEAR", "A-GEAR2");  // a second row: the article picked is the one the list opens on
  Simple("HANDLE", "A-HANDLE");
  fx_.Insert("FrnArt.DB", {{"ID", S("HANDLE")}, {"CatalogID", S("A-HANDLE")}, {"Key", I(900)}, {"HandleHeight", I(1111)}});
  Line("K", "GEAR", {{"HandleSideNo", I(3)}});
  Line("H", "HANDLE", {{"HandleSideNo", I(3)}});
  TkvfConstruction& p = Position(700, 1400);
  TkvfSashChoice user;
  user.FUserDefineHeight = true;
  user.FUserHandleHeight = 1050;
  user.FHandle = "H";
  p.SetFittings(Choice("K", user));
  EXPECT_EQ(p.FFlugel1->FSides[2].FHandleHeight, 1050);  // the handle article has no height (first row)
}

// Expected picks: COL accepts an article with an empty colour for the fittings colour WH. DIR
// keeps A-L because the sash direction is 1 and A-R has Direct 2. NOROWS is required yet has no
// article rows at all, which neither adds a line nor fails. LEN matches L1 = 1400 within
// 1000–1400.
TEST_F(EngineTest, ArticlePickFiltersFallsBackAndReports) {
  Item("COL", {{"HasColor", I(1)}});
  Article("A-COL-ANY");
  Art("COL", "A-COL-ANY", {{"Color", S("")}});
  Item("DIR", {{"CheckDirect", I(1)}});
  Article("A-L");
  Article("A-R");
  Article("A-B");
  Art("DIR", "A-R", {{"Direct", I(2)}});
  Art("DIR", "A-L", {{"Direct", I(1)}});
  Item("REQ", {{"HasColor", I(1)}, {"HasFalzLuft", I(1)}});
  Article("A-REQ");
  Art("REQ", "A-REQ", {{"Color", S("BR")}, {"FalzLuft", I(4)}});
  Item("LEN");
  Article("A-LEN");
  Art("LEN", "A-LEN", {{"FFL1Min", I(1000)}, {"FFL1Max", I(1400)}});
  Item("NOROWS");
  Item("KIND1");
  Article("A-KIND1");
  Art("KIND1", "A-KIND1", {{"FFBMin", I(70)}, {"FFBMax", I(80)}});
  Line("K", "COL");
  Line("K", "DIR");
  Line("K", "NOROWS", {{"Required", I(1)}});
  Line("K", "LEN", {{"Condition", I(4)}, {"Side1No", I(1)}, {"DefineHandleHeight", I(1)}, {"HandleSideNo", I(3)}});
  Complect("R", 1);
  Line("R", "REQ", {{"Required", I(1)}});
  Complect("RA", 1);
  Line("RA", "REQ", {{"Required", I(1)}, {"AlertIfNoArt", S("Нет артикула для этой окраски")}});
  TkvfConstruction& p = Position(700, 1400);
  p.SetFittings(Choice("K"));
  EXPECT_EQ(Lines(*p.FFlugel1), (std::vector<std::string>{"A-COL-ANY x1", "A-L x1", "A-LEN x1"}));
  EXPECT_EQ(p.FFlugel1->FSides[2].FHandleHeight, 700);  // half of L1 = 1400 for kind 4
  // REQ's only article needs colour BR and falz gap 4, while the choice gives WH and 12, so the
  // required element stops the calculation with the query shown.
  EXPECT_EQ(Error(p, Choice("R")),
            "В БД артикулов фурнитуры не найден подходящий\r\nартикул для элемента фурнитуры [Элемент "
            "REQ]!\r\n\r\nИскомый запрос:\r\nFalzLuft = 12 and ID='REQ' and Color = 'WH' ");
  // AlertIfNoArt on the line replaces the catalog's message with its own text.
  EXPECT_EQ(Error(p, Choice("RA")), "Нет артикула для этой окраски");

  TPickRequest r;  // lengths are written with "%.0f" into the filter
  r.element = "LEN";
  r.kind = 4;
  r.required = true;
  // 1400.4 is written as 1400 and still fits FFL1Max 1400. 1400.6 becomes 1401 and fails, which is
  // why the expected query shows 1401.
  r.L1 = 1400.4;
  EXPECT_EQ(PickArticle(r).article, "A-LEN");
  r.L1 = 1400.6;
  try {
    PickArticle(r);
    ADD_FAILURE() << "found";
  } catch (const EKvfError& e) {
    EXPECT_NE(std::string(e.what()).find("FFL1Min <= 1401 and FFL1Max >= 1401 and ID='LEN' "), std::string::npos) << e.what();
  }
  r.element = "KIND1";
  r.kind = 1;
  r.ffb = 71;
  r.defineHandleHeight = true;
  EXPECT_EQ(PickArticle(r).handleHeight, 36);  // CascadeRound(71 / 2)
  r.defineHandleHeight = false;
  EXPECT_EQ(PickArticle(r).handleHeight, 0);
  r.element = "NOROWS";
  EXPECT_FALSE(PickArticle(r).found);  // no article rows at all: not found, no message

  // An element chosen by everything: the query in the message is the catalog
  // query's text as it has always read, the blanks where they always were.
  Item("ALL", {{"HasColor", I(1)},    {"HasFalzLuft", I(1)},    {"HasFalzSize", I(1)},  {"HasFalzPos", I(1)},
               {"CheckWeight", I(1)}, {"HasDornMass", I(1)},    {"CheckThickness", I(1)}, {"CheckProfWidth", I(1)},
               {"HasProfSys", I(1)},  {"CheckStulpType", I(1)}, {"CheckDirect", I(1)}});
  Article("A-ALL");
  Art("ALL", "A-ALL", {{"Color", S("BR")}});
  TPickRequest all;
  all.element = "ALL";
  all.required = true;
  all.kind = 3;
  all.ffb = 71, all.ffh = 140;
  all.params.FalzLuft = 12, all.params.FalzSize = 20, all.params.FalzPos = 9;
  all.params.DornMass = 15, all.params.ProfThickness = 70;
  all.weight = 20.25f, all.profWidth = 70;
  all.profSys = "P70", all.astragalType = 301, all.direction = 1, all.color = "WH";
  try {
    PickArticle(all);
    ADD_FAILURE() << "found";
  } catch (const EKvfError& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.substr(what.find("Искомый запрос:\r\n") + std::string("Искомый запрос:\r\n").size()),
              "FFBMin <= 71 and FFBMax >= 71 and FFHMin <= 140 and FFHMax >= 140 and FalzLuft = 12 and FalzSize = 20 "
              "and FalzPos = 9 and WeightMin <= 20.25 and  WeightMax >= 20.25 and DornMassMin <= 15.00 and "
              "DornMassMax >= 15.00  and ThicknessMin <= 70 and ThicknessMax >= 70  and ProfWidthMin <= 70 and "
              "ProfWidthMax >= 70 and ProfSys = 'P70' and StulpType = 301 and (Direct = 3 or Direct = 1) and ID='ALL' "
              "and Color = 'WH' ");
  }
  // Halves round away from zero: 0.125 is exactly representable and gives 0.13, and -2.5 gives -3
  // rather than -2.
  EXPECT_EQ(FormatFixed(1234.6, 0), "1235");
  EXPECT_EQ(FormatFixed(0.125, 2), "0.13");
  EXPECT_EQ(FormatFixed(-2.5, 0), "-3");
}

TEST_F(EngineTest, TheListOfAlternativesTakesTheRowTheUserStandsOn) {
  // The chooser records every list it is shown and always answers row 1, the second row.
  class TSecond : public TRowChooser {
   public:
    std::vector<TRowChoice> asked;
    int Choose(const TRowChoice& choice) override {
      asked.push_back(choice);
      return 1;
    }
  } chooser;
  Simple("TWO", "A-1");
  Article("A-2");
  Art("TWO", "A-2");
  Line("K", "TWO");
  TkvfConstruction& p = Position(700, 1400);
  p.SetFittings(Choice("K"));
  EXPECT_EQ(Lines(*p.FFlugel1), (std::vector<std::string>{"A-1 x1"}));  // no person: the first row
  // From here on the engine asks the chooser instead of taking the first row.
  SetRowChooser(&chooser);
  p.SetFittings(Choice("K"));
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(Lines(*p.FFlugel1), (std::vector<std::string>{"A-2 x1"}));
  const TRowChoice& list = chooser.asked[0];
  EXPECT_EQ(list.caption, "Список артикулов");
  EXPECT_EQ(list.titles, (std::vector<std::string>{"Артикул", "Наименование", "Цена"}));
  ASSERT_EQ(list.rows.size(), 2u);
  EXPECT_EQ(list.rows[0][0], "A-1");
  EXPECT_FALSE(list.rows[1][1].empty()) << "the article's name, not an empty column";
  EXPECT_FALSE(list.rows[1][2].empty()) << "its price";
  {
    // One visit of the fittings dialog: the alternative taken is kept by its later calculations.
    TAlternativeMemory visit;
    // Only the first of these two calculations asks; the second reuses the alternative already
    // taken, and the count goes from 1 to 2.
    p.SetFittings(Choice("K"));
    p.SetFittings(Choice("K"));
    EXPECT_EQ(chooser.asked.size(), 2u) << "asked once in the visit";
    EXPECT_EQ(Lines(*p.FFlugel1), (std::vector<std::string>{"A-2 x1"}));
  }
  p.SetFittings(Choice("K"));
  EXPECT_EQ(chooser.asked.size(), 3u) << "a new visit asks again";
  // The chooser is removed so that later tests take the first row again.
  SetRowChooser(nullptr);
}

// No article passes: beside the catalog's message and query, the conditions
// the element's nearest articles miss, in words and millimetres.
TEST_F(EngineTest, ArticleNotFoundSaysInWordsWhatTheNearestArticlesMiss) {
  struct TCase {
    const char* element;
    int condition;  // 2: picked by the falz height
    const char* reason;
  };
  Item("SZ");
  Item("DM", {{"HasDornMass", I(1)}});
  Item("CL", {{"HasColor", I(1)}});
  Item("FL", {{"HasFalzLuft", I(1)}});
  Item("NR", {{"HasDornMass", I(1)}});
  for (const char* a : {"A-1", "A-2"}) Article(a);
  Art("SZ", "A-1", {{"FFHMin", I(43)}, {"FFHMax", I(62)}});
  Art("SZ", "A-2", {{"FFHMin", I(63)}, {"FFHMax", I(71)}});
  Art("DM", "A-1", {{"DornMassMin", 35.0}, {"DornMassMax", 35.0}});
  Art("DM", "A-2", {{"DornMassMin", 45.0}, {"DornMassMax", 45.0}});
  Art("CL", "A-1", {{"Color", S("BR")}});
  Art("FL", "A-1", {{"FalzLuft", I(4)}});
  Art("NR", "A-1", {{"FFHMin", I(43)}, {"FFHMax", I(62)}, {"DornMassMin", 35.0}, {"DornMassMax", 35.0}});
  Art("NR", "A-2", {{"FFHMin", I(130)}, {"FFHMax", I(150)}, {"DornMassMin", 45.0}, {"DornMassMax", 45.0}});
  // The catalog stores sizes in centimetres and the reason gives millimetres, each maximum widened
  // to the end of its centimetre: FFH 43–62 reads as 430–629. For NR, A-2's 130–150 covers the
  // 1400 mm height, so its only miss is the dorn mass.
  const TCase cases[] = {
      {"SZ", 2, "Ни один артикул элемента не подходит: высота створки по фальцу 1400 мм: у артикулов элемента есть 430–629, "
             "630–719 мм"},
      {"DM", 0, "Ни один артикул элемента не подходит: дорнмасс 15 мм: у артикулов элемента есть 35, 45 мм"},
      {"CL", 0, "Ни один артикул элемента не подходит: нет в цвете WH: у артикулов элемента есть BR"},
      {"FL", 0, "Ни один артикул элемента не подходит: фальцлюфт 12 мм: у артикулов элемента есть 4 мм"},
      {"NR", 2, "Ни один артикул элемента не подходит: дорнмасс 15 мм: у артикулов элемента есть 35, 45 мм"},  // the nearest misses only that
  };
  for (const TCase& c : cases) {
    const std::string complect = std::string("K-") + c.element;
    Complect(complect.c_str(), 1);
    Line(complect.c_str(), c.element, {{"Required", I(1)}, {"Condition", I(c.condition)}});
  }
  TkvfConstruction& p = Position(700, 1400);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.element);
    try {
      p.SetFittings(Choice((std::string("K-") + c.element).c_str()));
      ADD_FAILURE() << "calculated";
    } catch (const EArticleNotFound& e) {
      EXPECT_EQ(e.Reason(), c.reason);
      EXPECT_EQ(std::string(e.what()).rfind("В БД артикулов фурнитуры не найден подходящий\r\nартикул", 0), 0u)
          << "the catalog's message as it was";
      // The explained message puts the reason first, then a blank line, then the catalog's own
      // text unchanged.
      EXPECT_EQ(ExplainedMessage(e), e.Reason() + "\r\n\r\n" + e.what());
    }
  }
}

// Strike plates hang off A-GEAR, and each plate is counted 1 per gear piece, so it comes out as x3
// on the gear's side 3. CommonGrp 1200 serves systems 1200 and 1210, 1210 serves only 1210, and 0
// serves every system. SP-ST2 asks for stulp type 2 while row 301 gives 1, and SP-OTHER belongs to
// complect X, so neither ever appears.
TEST_F(EngineTest, StrikePlatesFollowSystemHundredAstragalAndComplect) {
  Simple("GEAR", "A-GEAR");
  Line("K", "GEAR", {{"Number", I(3)}, {"ItemSideNo", I(3)}});
  struct TPlate { const char* element; int common; };
  for (const TPlate& plate : {TPlate{"SP-1200", 1200}, TPlate{"SP-1210", 1210}, TPlate{"SP-ANY", 0}}) {
    Item(plate.element, {{"CommonGrp", I(plate.common)}, {"HasProfSys", I(1)}});
    const std::string article = std::string("A-") + plate.element;
    Article(article.c_str());
    Art(plate.element, article.c_str(), {{"ProfSys", S("P70")}});
    fx_.Insert("FrnSchl.DB", {{"CatalogID", S("A-GEAR")}, {"Item", S(plate.element)}, {"Key", I(++key_)}, {"Number", I(1)}});
  }
  Simple("SP-ST2", "A-SP-ST2");
  fx_.Insert("FrnSchl.DB", {{"CatalogID", S("A-GEAR")}, {"Item", S("SP-ST2")}, {"Key", I(++key_)}, {"Number", I(1)},
                            {"StulpType", I(2)}});
  Simple("SP-OTHER", "A-SP-OTHER");
  fx_.Insert("FrnSchl.DB", {{"CatalogID", S("A-GEAR")}, {"Item", S("SP-OTHER")}, {"Key", I(++key_)}, {"Number", I(1)},
                            {"ItemComplectID", S("X")}});
  // colour covers: the fittings colour replaces the colourless ones; accessories multiply
  Article("COVER-WH");
  Article("COVER-ANY");
  Article("SCREW");
  fx_.Insert("FrnAbd.DB", {{"CatalogID", S("A-GEAR")}, {"Color", S("WH")}, {"AccessoryID", S("COVER-WH")}, {"Number", I(1)}});
  fx_.Insert("FrnAbd.DB", {{"CatalogID", S("A-GEAR")}, {"Color", S("")}, {"AccessoryID", S("COVER-ANY")}, {"Number", I(1)}});
  fx_.Insert("FrnAbd.DB", {{"CatalogID", S("COVER-WH")}, {"Color", S("")}, {"AccessoryID", S("COVER-ANY")}, {"Number", I(1)}});
  // Two screws per gear piece give SCREW x6. Only COVER-WH of the covers reaches the lines, for
  // the WH fittings colour.
  fx_.Insert("FrnDop.DB", {{"CatalogID", S("A-GEAR")}, {"AccessoryID", S("SCREW")}, {"Key", I(++key_)}, {"Number", I(2)}});
  struct Case { const char* system; std::vector<std::string> lines; };
  for (const Case& c : {Case{"1200", {"A-GEAR x3 s3", "A-SP-1200 x3 s3", "A-SP-ANY x3 s3", "COVER-WH x3 s3", "SCREW x6 s3"}},
                        Case{"1210", {"A-GEAR x3 s3", "A-SP-1200 x3 s3", "A-SP-1210 x3 s3", "A-SP-ANY x3 s3",
                                      "COVER-WH x3 s3", "SCREW x6 s3"}},
                        Case{"1300", {"A-GEAR x3 s3", "A-SP-ANY x3 s3", "COVER-WH x3 s3", "SCREW x6 s3"}}}) {
    SCOPED_TRACE(c.system);
    TkvfConstruction& p = Position(700, 1400);
    TkvfFittingsChoice choice = Choice("K");
    choice.FFurnSys = c.system;
    p.SetFittings(choice);
    EXPECT_EQ(Lines(*p.FFlugel1), c.lines);
  }
  // The cover's -2 screws per piece (pass 3 visits pass 2's lines) cancel the gear's 6: the line goes.
  fx_.Insert("FrnDop.DB", {{"CatalogID", S("COVER-WH")}, {"AccessoryID", S("SCREW")}, {"Key", I(++key_)}, {"Number", I(-2)}});
  TkvfConstruction& p = Position(700, 1400);
  p.SetFittings(Choice("K"));
  EXPECT_EQ(Lines(*p.FFlugel1),
            (std::vector<std::string>{"A-GEAR x3 s3", "A-SP-1200 x3 s3", "A-SP-ANY x3 s3", "COVER-WH x3 s3"}));
  // With DebugMode on, each line records the chain of complect, element and article that led to
  // it.
  kvf::Setup().DebugMode = true;
  p.SetFittings(Choice("K"));
  const auto& items = p.FFlugel1->FComplement->Items;
  bool found = false;
  for (const TkvfFurnItem& i : items)
    found = found || i.FHistory == "Комплект:K -> Элемент:GEAR -> Артикул:A-GEAR -> Элемент:SP-ANY -> Артикул:A-SP-ANY";
  EXPECT_TRUE(found);
}

// On a 1000x1500 rectangle, ARC needs radius type 6 on side 2 and STEEP needs FFAMin 100 on side
// 3; neither condition is met. STRAIGHT's FFR1Max 1 on side 2 holds, and ANY is not tested at all.
TEST_F(EngineTest, RadiusTypesAndAngles) {
  Simple("ARC", "A-ARC");
  Simple("ANY", "A-ANY");
  Simple("STRAIGHT", "A-STRAIGHT");
  Simple("STEEP", "A-STEEP");
  Line("K", "ARC", {{"FFR1No", I(2)}, {"FFR1Type", I(6)}});
  Line("K", "ANY", {{"FFR1No", I(0)}, {"FFR1Type", I(1)}});  // type 1 alone tests nothing
  Line("K", "STRAIGHT", {{"FFR1No", I(2)}, {"FFR1Max", I(1)}, {"FFR1Type", I(0)}});
  Line("K", "STEEP", {{"FFANo", I(3)}, {"FFAMin", 100.0}});
  TkvfConstruction& rect = Position(1000, 1500);
  rect.SetFittings(Choice("K"));
  EXPECT_EQ(Lines(*rect.FFlugel1), (std::vector<std::string>{"A-ANY x1", "A-STRAIGHT x1"}));
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

// ROD and CAP both cost 10 in currency 2, and the order is priced in currency 4. So 10x2/4 = 5,
// and CAP's price group takes 10 % off to give 4.5. CAP costs 3x4.5 = 13.5. ROD uses 2 x 1250 mm =
// 2.5 and costs 12.5. The position's price is 26, and at FNumber 2 it costs 52.
TEST_F(EngineTest, MaterialLinesPriceInTheirOrdersCurrencyAndMerge) {
  fx_.Insert("Catalog.DB", {{"ID", S("ROD")}, {"Price", 10.0}, {"Currency", I(2)}, {"PriceGrp", I(0)}});
  fx_.Insert("Catalog.DB", {{"ID", S("CAP")}, {"Price", 10.0}, {"Currency", I(2)}, {"PriceGrp", I(5)}});
  fx_.Insert("PriceGrp.DB", {{"GroupID", I(5)}, {"Reduce_1", -10.0}});
  Item("E-ROD");
  Art("E-ROD", "ROD");
  Item("E-CAP");
  Art("E-CAP", "CAP");
  Line("K", "E-ROD", {{"Number", I(2)}, {"UseLen", I(1)}, {"LenFormula", S("1250")}});
  Line("K", "E-CAP", {{"Number", I(3)}});
  order_.FCurrencyRates = {{2, 2.0f}, {4, 4.0f}};
  order_.FCurrencyID = 4;
  TkvfConstruction& a = Position(700, 1400);
  a.FNumber = 2;
  a.SetFittings(Choice("K"));
  const TkvfMatList& lines = a.FFlugel1->FMatList;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].FArticle, "CAP");
  EXPECT_EQ(lines[0].FNumber, 3.0f);
  EXPECT_EQ(lines[0].FPrice.ToString(), "4.5000");  // 10 at rate 2 in rate 4 is 5, less 10 %
  EXPECT_EQ(lines[1].FNumber, 2.5f);                 // 2 pieces of 1250 mm
  EXPECT_EQ(lines[1].FPrice.ToString(), "5.0000");
  EXPECT_EQ(lines[1].FCost.ToString(), "12.5000");
  EXPECT_EQ(a.FPrice.ToString(), "26.0000");  // 13.5 + 12.5; the empty second sash adds 0
  EXPECT_EQ(a.GetCost().ToString(), "52.0000");
  TkvfConstruction& b = Position(700, 1400);
  b.FNumber = 3;
  b.SetFittings(Choice("K"));
  TkvfMatList summary;
  order_.CollectMaterials(summary);
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[0].FNumber, 15.0f);  // 3 pieces x (2 + 3)
  // 15 x 4.5 = 67.5.
  EXPECT_EQ(summary[0].FCost.ToString(), "67.5000");
  // Each position is priced in its own order's currency, whichever order was
  // worked on last; a position of no order has no rates to be priced by.
  TkvfOrder other;
  other.FCurrencyRates = {{2, 2.0f}, {4, 4.0f}};
  other.FCurrencyID = 2;
  auto moved = other.NewPosition();
  moved->FSashLayout = 2;
  moved->BuildOutlines({700, 1400, 0, 0, 0}, 201);
  moved->SetFittings(Choice("K"));
  // RecalcPrice on a runs after moved was priced in other, and still uses a's own order's currency
  // 4.
  a.RecalcPrice();
  EXPECT_EQ(moved->FFlugel1->FMatList[1].FPrice.ToString(), "10.0000") << "the other order's currency";
  EXPECT_EQ(a.FFlugel1->FMatList[1].FPrice.ToString(), "5.0000") << "this order's, still";
  TkvfConstruction orphan(nullptr);
  orphan.FSashLayout = 2;
  orphan.BuildOutlines({700, 1400, 0, 0, 0}, 201);
  // A position built with no order fails at its first pricing instead of using any rate.
  EXPECT_EQ(Error(orphan, Choice("K")), "Значение текущей валюты = 0!");
}

// Quantities are the decimals they stand for: merged lengths do not drift
// (0.89 m + 1.29 m printed as 2.1799998) and a cost is not a float's remainder.
TEST(MaterialQuantities, AddAndCostAsDecimals) {
  // Trace: 0.89 + 1.29 + 3x0.1 = 2.48 exactly, and 2.48 x 99999.99 = 247999.9752. The float
  // comparison holds only because the sum is taken in decimals and converted once at the end.
  const TMoney price = *TMoney::Parse("99999.99");
  TkvfMatList list;
  TMaterialMerger merger(list);
  TkvfMatListItem rod;
  rod.FArticle = "ROD";
  rod.FPrice = price;
  for (const float metres : {0.89f, 1.29f}) {
    rod.FNumber = metres;
    merger.Add(rod, 1);
  }
  rod.FNumber = 0.1f;
  merger.Add(rod, 3);
  merger.Finish();  // the merged lines' costs
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].FNumber, 2.48f);
  EXPECT_EQ(list[0].FCost.ToString(), "247999.9752");
  // 4 pieces of 80 mm give 0.32, and a zero length leaves the piece count as the quantity.
  EXPECT_EQ(MaterialQuantity(4, 80.0f), 0.32f);
  EXPECT_EQ(MaterialQuantity(3, 0), 3.0f);
  EXPECT_EQ(LineCost(price, 0.32f).ToString(), "31999.9968");
}

// Many articles merge as one by one would: each line into the first line of its
// article in the list, whether that line was there before the merging (a list
// that already holds an article twice keeps its second line as it is) or came
// with it; articles that differ in a byte only, or only in length, stay apart.
TEST(MaterialQuantities, ManyArticlesMergeIntoTheirFirstLine) {
  // The list starts with A-7 twice, so the expected result, built by a linear search from the
  // front, adds every A-7 to index 0 and leaves index 2 at 1.
  TkvfMatList list;
  for (const char* article : {"A-7", "B-1", "A-7"}) {
    TkvfMatListItem line;
    line.FArticle = article;
    line.FNumber = 1;
    list.push_back(line);
  }
  TkvfMatList expected = list;
  TMaterialMerger merger(list);
  for (int i = 0; i < 3000; ++i) {
    TkvfMatListItem line;
    // 37 and 700 are coprime, so k runs through all 700 values before repeating, and each article
    // returns several times in 3000 steps. For i=1, k=37 is not a multiple of 3, which gives 18
    // 'x' characters followed by "37".
    const int k = (i * 37) % 700;
    line.FArticle = k % 3 == 0 ? "ART-" + std::to_string(k) : std::string(1 + k % 20, 'x') + std::to_string(k);
    // Every 500th step sends the line into one of the lines that were already there: i=0 adds 1x2
    // to the first A-7, and i=500 adds 3x2 to B-1.
    if (i % 500 == 0) line.FArticle = i % 1000 == 0 ? "A-7" : "B-1";
    line.FNumber = 1 + i % 3;
    merger.Add(line, 2);
    auto same = std::find_if(expected.begin(), expected.end(),
                             [&](const TkvfMatListItem& m) { return m.FArticle == line.FArticle; });
    if (same != expected.end()) {
      same->FNumber += line.FNumber * 2;
    } else {
      line.FNumber *= 2;
      expected.push_back(line);
    }
  }
  // Finish runs before the comparison, after all 3000 additions.
  merger.Finish();
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].FArticle, expected[i].FArticle) << i;
    EXPECT_EQ(list[i].FNumber, expected[i].FNumber) << list[i].FArticle;
  }
  EXPECT_EQ(list[2].FNumber, 1.0f) << "the second A-7 of the list takes nothing";
}

}  // namespace
}  // namespace kvf
