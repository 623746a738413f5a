/*
 * Tests the catalog lookups against a small fixture catalog: article fields, prices converted
 * through a document's currency rates, currency names and words, complects and their sides,
 * property keys, systems, parameter rows and colours. SetUp fills the fixture's tables, opens the
 * data module, then builds rates_, which pricing_ points to, so a test that changes rates_ or
 * pricing_.currency changes what GetArticlePrice sees. In the cases shown, the boolean many
 * lookups take decides whether a missing row yields an empty value or an EKvfError, and
 * ExpectError checks that error's exact text.
 */
#include <gtest/gtest.h>

#include "catalog/lookups.h"
#include "core/error.h"
#include "core/setup.h"
#include "support/catalog_fixture.h"
#include "support/scripted_ui.h"

namespace kvf {
namespace {

std::string Str(const char* s) { return s; }
TFieldValue I(int64_t v) { return v; }

class LookupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_.Insert("Catalog.DB", {{"ID", Str("AB-1")}, {"ProdArticle", Str("P1")}, {"ProdArticle2", Str("")},
                              {"UseArticle", I(2)}, {"Name", Str("Привод")}, {"Unit", Str("шт")},
                              {"Price", 100.0}, {"Currency", I(1)}, {"PriceGrp", I(3)}, {"Virtual", I(1)}});
    fx_.Insert("Catalog.DB", {{"ID", Str("EU-7")}, {"ProdArticle", Str("P7")}, {"ProdArticle2", Str("Q7")},
                              {"ProdArticle3", Str("R7")}, {"UseArticle", I(2)}, {"Price", 10.0}, {"Currency", I(2)}});
    fx_.Insert("Currency.DB", {{"ID", I(1)}, {"Name", Str("RUB")}, {"Nominative", Str("рубль")},
                               {"Genitive", Str("рубля")}, {"GenitivePlural", Str("рублей")}, {"Gender", I(0)},
                               {"Dec", I(2)}, {"Value", 1.0}});
    fx_.Insert("Currency.DB", {{"ID", I(2)}, {"Name", Str("EUR")}, {"Dec", I(2)}, {"Value", 95.5}});
    fx_.Insert("PriceGrp.DB", {{"GroupID", I(3)}, {"Name", Str("Скидка")}, {"Reduce_1", -10.0}, {"Reduce_2", 5.0}});
    fx_.Insert("FrnComp.DB", {{"ID", Str("K1")}, {"Name", Str("Поворотно-откидной")}, {"Group", I(10)},
                              {"ScrColor", I(255)}, {"Image", I(3)}, {"PrintName", Str("ПО")}, {"Printable", I(1)}});
    // TRI gets three side rows and RECT four, so ComplectFitsSides can be checked against the
    // number of sides as well as each side's limits.
    for (int side = 1; side <= 3; ++side)
      fx_.Insert("FrnSide.DB", {{"ID", Str("TRI")}, {"Side", I(side)}, {"MinSize", I(100)}, {"MaxSize", I(3000)},
                                {"MinAngle", 0.0}, {"MaxAngle", 180.0}, {"HandleDirect", I(side)}});
    for (int side = 1; side <= 4; ++side)
      fx_.Insert("FrnSide.DB", {{"ID", Str("RECT")}, {"Side", I(side)}, {"MinSize", I(300)}, {"MaxSize", I(2400)},
                                {"MinAngle", 89.0}, {"MaxAngle", 91.0}, {"MaxRadius", I(0)}});
    // Key 100 lists identifiers 21 and 22, key 101 lists 23, and key 102 lists 31; the
    // CheckPropKey cases rest on these rows.
    for (int id : {21, 22}) fx_.Insert("FrnProp.db", {{"ID", I(id)}, {"PropKey", I(100)}});
    fx_.Insert("FrnProp.db", {{"ID", I(23)}, {"PropKey", I(101)}});
    fx_.Insert("FrnProp.db", {{"ID", I(31)}, {"PropKey", I(102)}});
    // Each ParamList row fills the columns of one kind: 101 rebate values, 201 a DornMass, 301 a
    // StulpType and 401 an OpenType.
    fx_.Insert("ParamList.DB", {{"ID", I(101)}, {"Name", Str("Фальц 12")}, {"FalzLuft", I(12)}, {"FalzSize", I(20)},
                                {"FalzPos", I(9)}});
    fx_.Insert("ParamList.DB", {{"ID", I(201)}, {"Name", Str("Дорн 15")}, {"DornMass", 15.0}});
    fx_.Insert("ParamList.DB", {{"ID", I(301)}, {"StulpType", I(2)}});
    fx_.Insert("ParamList.DB", {{"ID", I(401)}, {"OpenType", I(1)}});
    fx_.Insert("SysList.DB", {{"ID", Str("S1")}, {"Name", Str("Система")}, {"CommonGrp", I(1200)},
                              {"BaseColor", Str("WH")}});
    fx_.Insert("COLORSET.DB", {{"Color", Str("WH")}, {"Name", Str("Белый")}});
    fx_.OpenDM();
    // The document's rate list holds currency 1 at 1.0 and currency 2 at 95.5; the tests reach the
    // EUR entry as rates_[1].
    rates_ = {{1, 1.0f}, {2, 95.5f}};
  }
  test::TScriptedUi ui_;
  test::TCatalogFixture fx_;
  TkvfCurrencyRates rates_;
  // pricing_ keeps a pointer to rates_, so later edits to rates_ reach every GetArticlePrice call
  // made through it.
  TPricingContext pricing_{1, 20, &rates_};
};

// If f returns normally, a failure is recorded naming the expected message. An exception of
// another type is not caught here, so it fails the test through gtest.
void ExpectError(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const EKvfError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST_F(LookupsTest, ArticlesAndTheirMessages) {
  // Both rows have UseArticle 2, so index 0 follows ProdArticle2: AB-1 gives "" and EU-7 gives Q7.
  // An explicit index reads that column, and an index past the columns gives "".
  EXPECT_EQ(GetProdArticle("AB-1", 0, false), "");  // UseArticle 2 with an empty ProdArticle2
  EXPECT_EQ(GetProdArticle("AB-1", 1, false), "P1");
  EXPECT_EQ(GetProdArticle("EU-7", 0, false), "Q7");
  EXPECT_EQ(GetProdArticle("EU-7", 3, false), "R7");
  EXPECT_EQ(GetProdArticle("EU-7", 5, false), "");
  // Codes match exactly, so "ab-1" finds nothing: "" with the flag, and without it an error naming
  // the searched field and the key field.
  EXPECT_EQ(GetProdArticle("ab-1", 0, true), "");
  ExpectError([] { GetProdArticle("ab-1", 0, false); },
              "В каталоге отсутствуют данные для [ab-1]!\r\n(Поиск [Артикул производителя] через [Код])");
  ExpectError([] { GetArticleUnit("X"); }, "В каталоге отсутствуют данные для [X]!\r\n(Поиск [Ед.изм] через [Код])");
  ExpectError([] { GetArticleName("X", false); },
              "В каталоге отсутствуют данные для [X]!\r\n(Поиск [Наименование] через [Код])");
  ExpectError([] { GetMaterialField("X", "Name", false); }, "В каталоге не найден материал с кодом [X]!");
  const TArticleData data = GetArticleData("AB-1", false);
  EXPECT_EQ(data.name, "Привод");
  EXPECT_EQ(data.unit, "шт");
  EXPECT_EQ(GetArticleData("nope", true).name, "");
  EXPECT_EQ(ValueAsString(GetMaterialField("AB-1", "Unit", false)), "шт");
  // A field the table does not declare reads as blank here rather than throwing, and so does any
  // field for an empty code.
  EXPECT_EQ(ValueAsString(GetMaterialField("AB-1", "GOST", false)), "");  // not declared
  EXPECT_EQ(ValueAsString(GetMaterialField("", "Unit", false)), "");
  // Only AB-1 has Virtual set; EU-7 has no value and "" matches no row, so both count as not
  // virtual.
  EXPECT_TRUE(IsVirtualArticle("AB-1"));
  EXPECT_FALSE(IsVirtualArticle("EU-7"));
  EXPECT_FALSE(IsVirtualArticle(""));
}

TEST_F(LookupsTest, PricesConvertIntoTheContextsCurrencyWithTheSurcharge) {
  const TPricingContext& p = pricing_;
  // Price 100 in currency 1 needs no conversion into context currency 1; Reduce_1 of price group 3
  // then takes 10 %, giving 90.0000.
  EXPECT_EQ(GetArticlePrice("AB-1", false, p).ToString(), "90.0000");   // 100.00 with Reduce_1 = -10
  // EU-7 has no price group, so 10 EUR times 95.5 stays 955.0000.
  EXPECT_EQ(GetArticlePrice("EU-7", false, p).ToString(), "955.0000");  // 10 EUR at 95.5
  // A rate typed as 300,1234 is kept in the document as the float 300.1234131: it prices as typed.
  rates_[1].FRate = 300.1234f;
  // Ten times the float's exact value would round to 3001.2341, so 3001.2340 shows the rate is
  // used at its typed digits.
  EXPECT_EQ(GetArticlePrice("EU-7", false, p).ToString(), "3001.2340");
  rates_[1].FRate = 95.5f;
  pricing_.currency = 2;
  // With context currency 2, EU-7's price is already in that currency and stays 10.
  EXPECT_EQ(GetArticlePrice("EU-7", false, p).ToString(), "10.0000");
  EXPECT_EQ(GetArticlePrice("AB-1", false, p).ToString(), "0.9424");   // 100 / 95.5 = 1.0471, less 10 %
  EXPECT_EQ(GetArticlePrice("missing", true, p).ToString(), "0.0000");
  rates_[1].FRate = 0;
  // A zero rate and a negative rate fail with different messages; only the second names the
  // currency ID and the rate.
  ExpectError([&] { GetArticlePrice("EU-7", false, p); }, "Значение текущей валюты = 0!");
  rates_[1].FRate = -3;
  ExpectError([&] { GetArticlePrice("EU-7", false, p); }, "Неверный курс валюты [2] в списке курсов документа: -3");
  // a currency the document's rates lack prices nothing, neither the article's nor the current one
  rates_.pop_back();
  // Only currency 1 is left, so AB-1 cannot be priced in context currency 2. In context 1, EU-7
  // fails for its own currency, while AB-1 still prices at 90.
  ExpectError([&] { GetArticlePrice("AB-1", false, p); }, "В списке курсов документа нет валюты [EUR (2)]!");
  pricing_.currency = 1;
  ExpectError([&] { GetArticlePrice("EU-7", false, p); }, "В списке курсов документа нет валюты [EUR (2)]!");
  EXPECT_EQ(GetArticlePrice("AB-1", false, p).ToString(), "90.0000");
  ExpectError([] { GetPriceGroupSurcharge(9, 0); }, "В каталоге ценовых групп отсутствуют данные для группы [9]!");
  // Index 1 selects Reduce_2 of group 3, which is 5; an unknown group throws.
  EXPECT_EQ(GetPriceGroupSurcharge(3, 1), 5.0);
  // no document, no rates: nothing is priced
  ExpectError([] { GetArticlePrice("AB-1", false, TPricingContext{}); }, "Значение текущей валюты = 0!");
}

TEST_F(LookupsTest, CurrenciesAndRateLists) {
  // An unknown currency gives an empty name and 2 decimals, and GetCurrencyWords leaves the words
  // passed in untouched.
  EXPECT_EQ(GetCurrencyName(2), "EUR");
  EXPECT_EQ(GetCurrencyName(9), "");
  EXPECT_EQ(GetCurrencyDecimals(9), 2);
  TCurrencyWords words{"x", "y", "z", 2, 4};
  GetCurrencyWords(9, words);
  EXPECT_EQ(words.Nominative, "x");
  GetCurrencyWords(1, words);
  EXPECT_EQ(words.GenitivePlural, "рублей");
  EXPECT_EQ(words.Gender, 0);
  // GetRate separates three cases: the listed rate, -1 for a currency missing from the list, and 0
  // when there is no list at all.
  EXPECT_EQ(GetRate(&rates_, 2), 95.5);
  EXPECT_EQ(GetRate(&rates_, 7), -1.0);
  EXPECT_EQ(GetRate(nullptr, 1), 0.0);
  EXPECT_EQ(IndexOfCurrency(&rates_, 2), 1);
  EXPECT_EQ(IndexOfCurrency(nullptr, 2), -1);
  // The result holds two entries, so the one for 9 is not kept beside them; the second is currency
  // 2 at its catalog Value 95.5.
  TkvfCurrencyRates loaded = {{9, 9.0f}};
  LoadCurrencyRates(loaded);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[1].FCurrencyID, 2);
  EXPECT_EQ(loaded[1].FRate, 95.5f);
}

TEST_F(LookupsTest, Complects) {
  EXPECT_EQ(GetComplectName("K1"), "Поворотно-откидной");
  // GetComplectName throws for an unknown complect, while FindComplectName reports false with an
  // empty name; group, colour and other readers fall back to defaults.
  ExpectError([] { GetComplectName("K9"); },
              "В БД комплектов фурнитур отсутствуют\r\nданные для комплекта [K9]");
  EXPECT_EQ(FindComplectName("K9"), (std::pair<bool, std::string>{false, ""}));
  EXPECT_EQ(GetComplectGroup("K1"), 10);
  EXPECT_EQ(GetComplectGroup("K9"), 0);
  EXPECT_EQ(GetComplectColor("K1"), 255);
  EXPECT_EQ(GetComplectColor("K9"), 16777215);
  EXPECT_EQ(GetComplectImage("K1"), 3);
  EXPECT_EQ(GetComplectPrintName("K1"), (std::pair<std::string, bool>{"ПО", true}));
  // HandleDirect is read from the given side's row: TRI side 2 holds 2, and side 5 has no row,
  // which gives 0.
  EXPECT_EQ(GetSideHandleDirect("TRI", 2), 2);
  EXPECT_EQ(GetSideHandleDirect("TRI", 5), 0);
}

TEST_F(LookupsTest, CheckPropKeyAcceptsWhatTheOwnerDoesNotCareAbout) {
  // Entries are "section=ID": section 0 chose identifier 23 and section 1 chose 21.
  const std::vector<std::string> chosen = {"0=23", "1=21"};
  struct Case { int propKey; bool fits; };
  for (const Case& c : {Case{100, false},  // lists 21 and 22, not 23
                        Case{101, true},   // lists 23
                        Case{102, true},   // lists only 31: another property
                        Case{555, true}}) {  // no rows at all
    SCOPED_TRACE(c.propKey);
    EXPECT_EQ(CheckPropKey(c.propKey, chosen, 0), c.fits);
    // CheckPropKey must leave T_FrnProp unfiltered and its controls enabled after each call.
    EXPECT_FALSE(DM().T_FrnProp.Filtered());
    EXPECT_FALSE(DM().T_FrnProp.ControlsDisabled());
  }
  EXPECT_TRUE(CheckPropKey(100, chosen, 1));  // group 1 chose 21
}

TEST_F(LookupsTest, ComplectFitsSidesByCountLengthAngleAndArcKind) {
  // The existing comment makes 25000 equal 2500 mm, so chord lengths are in tenths of a
  // millimetre: 7000 is 700 mm, inside RECT's 300–2400, and an angle of 95 falls outside 89–91.
  const TSideFit straight{7000, 0, 90};
  std::vector<TSideFit> rect(4, straight);
  EXPECT_TRUE(ComplectFitsSides(&rect, "RECT"));
  EXPECT_FALSE(ComplectFitsSides(&rect, "TRI"));  // three rows for four sides
  // A null side list fits no complect.
  EXPECT_FALSE(ComplectFitsSides(nullptr, "RECT"));
  rect[2].chordLength = 25000;  // 2500 mm
  EXPECT_FALSE(ComplectFitsSides(&rect, "RECT"));
  rect[2] = straight;
  rect[1].cornerAngle = 95;
  EXPECT_FALSE(ComplectFitsSides(&rect, "RECT"));
  std::vector<TSideFit> tri(3, TSideFit{5000, 0, 60});
  EXPECT_TRUE(ComplectFitsSides(&tri, "TRI"));
  tri[0].halfCircle = true;  // FullRadius is 0
  EXPECT_FALSE(ComplectFitsSides(&tri, "TRI"));
  // The side checks leave T_FrnSide unfiltered.
  EXPECT_FALSE(DM().T_FrnSide.Filtered());
}

TEST_F(LookupsTest, SystemsParametersAndColours) {
  EXPECT_EQ(GetSystemName("S1"), "Система");
  EXPECT_EQ(GetSystemCommonGrp("S1", false), 1200);
  EXPECT_EQ(GetSystemCommonGrp("S9", true), 0);
  ExpectError([] { GetSystemCommonGrp("S9", false); }, "В БД отсутствуют данные для системы [S9]!");
  EXPECT_EQ(GetSystemBaseColor("S1"), "WH");
  int luft = 1, size = 1, pos = 1;
  // The outputs start at 1 so the test can see them overwritten; with the flag, a missing code
  // sets all three to 0.
  GetFalzParams(101, luft, size, pos, false);
  EXPECT_EQ(std::tie(luft, size, pos), std::make_tuple(12, 20, 9));
  GetFalzParams(999, luft, size, pos, true);
  EXPECT_EQ(std::tie(luft, size, pos), std::make_tuple(0, 0, 0));
  ExpectError([&] { GetFalzParams(201, luft, size, pos, false); },  // a backset row is not a rebate variant
              "В БД параметров фальца отсутствуют данные для кода [201]!");
  double dorn = 0;
  GetDornMass(201, dorn, false);
  EXPECT_EQ(dorn, 15.0);
  ExpectError([&] { GetDornMass(1, dorn, false); }, "В БД параметров дорнмасса отсутствуют данные для кода [1]!");
  int stulp = 0, open = 0;
  GetStulpType(301, stulp, false);
  EXPECT_EQ(stulp, 2);
  ExpectError([&] { GetStulpType(1, stulp, false); }, "В БД типов штульпа отсутствуют данные для кода [1]!");
  GetOpenType(401, open, false);
  EXPECT_EQ(open, 1);
  ExpectError([&] { GetOpenType(1, open, false); },
              "В БД типов открываний створок отсутствуют данные для кода [1]!");
  // GetDornName gives "" for 101, the same row that GetFalzName names.
  EXPECT_EQ(GetFalzName(101), "Фальц 12");
  EXPECT_EQ(GetDornName(101), "");
  // Colour codes match exactly: "wh" finds nothing, and an empty code gives "".
  EXPECT_EQ(GetColorName("WH"), "Белый");
  EXPECT_EQ(GetColorName(""), "");
  EXPECT_EQ(GetColorName("wh"), "");
}

}  // namespace
// A stored property choice "section=ID" read the one way every reader uses.
TEST(PropertyChoices, SectionAndIdentifierOrNothing) {
  struct TCase {
    const char* entry;
    std::optional<std::pair<int, int>> parsed;
  };
  // An empty side of "=" reads as 0: "3=" is section 3, identifier 0, and "=5" is section 0,
  // identifier 5. A text without "=", or an empty text, gives nothing.
  const TCase cases[] = {{"0=12", std::pair{0, 12}}, {"6=1007", std::pair{6, 1007}}, {"3=", std::pair{3, 0}},
                         {"=5", std::pair{0, 5}},    {"105", std::nullopt},
                         {"", std::nullopt}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto choice = ParsePropertyChoice(c.entry);
    // Asserting here stops a case before *c.parsed is read when the two disagree on having a
    // value.
    ASSERT_EQ(choice.has_value(), c.parsed.has_value());
    if (choice) {
      EXPECT_EQ(std::pair(choice->section, choice->id), *c.parsed);
    }
  }
}

}  // namespace kvf
