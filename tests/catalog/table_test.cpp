/*
 * Tests the TTable layer and the data module over the catalog's SQL database: walking and finding
 * rows, filter expressions turned into SQL conditions, declared lookup fields, bookmarks and index
 * orders, posting and cancelling writes, listener events, reads by position, key violations, fresh
 * catalog reads after the file changes, and problems when opening. SetUp inserts rows through the
 * fixture and then opens the data module, so every TableTest starts from these rows in DM(). Walk
 * collects one field across the rows the current filter and index show.
 */
#include <gtest/gtest.h>

#include "catalog/dm.h"
#include "storage/filter.h"
#include "storage/table.h"
#include "core/error.h"
#include "support/catalog_fixture.h"
#include "support/scripted_ui.h"

namespace kvf {
namespace {

using test::TRow;

// Walk leaves the cursor at Eof, so a test that needs a row afterwards must move the cursor again.
std::vector<std::string> Walk(TTable& t, const char* field) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.AsString(field));
  return out;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FrnArt gets two rows with ID E1, one E2 and one lower-case e1. Only A3 has a colour, E2's
    // colour is an empty text, and only E2 has weights; the filter cases depend on which fields
    // stay blank.
    fx_.Insert("FrnArt.DB", {{"ID", std::string("E1")}, {"CatalogID", std::string("A3")}, {"Key", int64_t{1}},
                             {"FFBMin", int64_t{40}}, {"FFBMax", int64_t{80}}, {"Color", std::string("WH")}});
    fx_.Insert("FrnArt.DB", {{"ID", std::string("E1")}, {"CatalogID", std::string("A1")}, {"Key", int64_t{2}},
                             {"FFBMin", int64_t{81}}, {"FFBMax", int64_t{120}}});
    fx_.Insert("FrnArt.DB", {{"ID", std::string("E2")}, {"CatalogID", std::string("A2")}, {"Key", int64_t{3}},
                             {"Color", std::string("")}, {"WeightMin", 10.5}, {"WeightMax", 90.0}});
    fx_.Insert("FrnArt.DB", {{"ID", std::string("e1")}, {"CatalogID", std::string("A9")}, {"Key", int64_t{4}}});
    // GOST is stored in the row but not declared by the table, which the declared-fields test
    // relies on.
    fx_.Insert("Catalog.DB", {{"ID", std::string("AB-1")}, {"Name", std::string("Привод")}, {"Currency", int64_t{2}},
                              {"PriceGrp", int64_t{1}}, {"Price", 12.5}, {"GOST", std::string("never read")}});
    fx_.Insert("Currency.DB", {{"ID", int64_t{2}}, {"Name", std::string("EUR")}});
    fx_.Insert("PriceGrp.DB", {{"GroupID", int64_t{1}}, {"Name", std::string("Опт")}});
    fx_.OpenDM();
  }
  test::TScriptedUi ui_;
  test::TCatalogFixture fx_;
};

TEST_F(TableTest, WalksInPrimaryKeyOrderAndFindsExactKeys) {
  TTable& art = DM().T_FrnArt;
  // Key order is ID, CatalogID, Key: "E1" < "E2" < "e1" by byte, and under E1, A1 sorts before A3.
  EXPECT_EQ(Walk(art, "CatalogID"), (std::vector<std::string>{"A1", "A3", "A2", "A9"}));  // ID, CatalogID, Key
  EXPECT_EQ(art.RecordCount(), 4);
  TTable& cat = DM().T_Catalog;
  EXPECT_TRUE(cat.FindKey({std::string("AB-1")}));
  EXPECT_EQ(cat.AsString("Name"), "Привод");
  EXPECT_EQ(cat.AsMoney("Price").ToString(), "12.5000");
  EXPECT_FALSE(cat.FindKey({std::string("ab-1")}));  // exact, case-sensitive
  EXPECT_TRUE(art.Locate({"ID"}, {std::string("e1")}));
  EXPECT_EQ(art.AsString("CatalogID"), "A9");
  // RecNo counts from 0 here: A3 is the second row, and Next then reaches E2's A2.
  EXPECT_TRUE(art.Locate({"ID", "CatalogID"}, {std::string("E1"), std::string("A3")}));
  EXPECT_EQ(art.RecNo(), 1);
  art.Next();
  EXPECT_EQ(art.AsString("CatalogID"), "A2");
  // The fourth argument turns on prefix matching, so "E" finds the first row in key order, A1.
  EXPECT_TRUE(art.Locate({"ID"}, {std::string("E")}, false, true));  // prefix
  EXPECT_EQ(art.AsString("CatalogID"), "A1");
  EXPECT_TRUE(art.Locate({"ID"}, {std::string("E1")}, true));
  EXPECT_EQ(art.AsString("CatalogID"), "A1");
}

TEST_F(TableTest, FiltersWithBlanksAsEmptyOrZero) {
  TTable& art = DM().T_FrnArt;
  struct Case { const char* filter; std::vector<std::string> ids; };
  // Blank fields compare as empty text or 0: "Color <> 'WH'" keeps rows with no colour, and
  // "FFBMin < 1" keeps the two rows without FFBMin.
  const Case cases[] = {
      {"FFBMin <= 70 and FFBMax >= 70 and ID='E1'", {"A3"}},
      {"FFBMin <= 100 and FFBMax >= 100", {"A1"}},
      {"Color = ''", {"A1", "A2", "A9"}},              // NULL and '' are both blank
      {"Color <> 'WH'", {"A1", "A2", "A9"}},
      {"Color = 'WH' or (ID = 'E2' and WeightMin <= 20.25 and  WeightMax >= 20.25)", {"A3", "A2"}},
      {"FFBMin < 1", {"A2", "A9"}},                   // blank is 0
      {"ID = 'e1'", {"A9"}},                           // case-sensitive
      {"ID = 'E''1' or ID = 'E2'", {"A2"}},             // a doubled quote is one quote
      {"(Direct = 3 or Direct = 0) and ID='E2' ", {"A2"}},
      {"not (ID = 'E1')", {"A2", "A9"}},
      {"70 >= FFBMin and \"FFBMax\" >= 70", {"A3"}},  // a blank FFBMax is 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    art.SetFilter(c.filter);
    art.SetFiltered(true);
    EXPECT_EQ(Walk(art, "CatalogID"), c.ids);
    // RecordCount counts only the rows the filter lets through, matching the walk.
    EXPECT_EQ(art.RecordCount(), static_cast<int>(c.ids.size()));
  }
  art.SetFiltered(false);
  EXPECT_EQ(art.RecordCount(), 4);
}

TEST_F(TableTest, BadFiltersNameTheTableAndTheFieldOrPosition) {
  TTable& art = DM().T_FrnArt;
  // Colour is not a field of FrnArt. The error comes from SetFiltered rather than SetFilter, and
  // the table stays unfiltered.
  art.SetFilter("Colour = 'WH'");
  try {
    art.SetFiltered(true);
    FAIL();
  } catch (const EKvfError& e) {
    EXPECT_NE(std::string(e.what()).find("[FrnArt.DB]: поле 'Colour' не найдено"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(art.Filtered());
  // Each broken filter throws from TranslateFilter with only the table definition: an empty right
  // side, an open quote, an unclosed parenthesis, an unknown operator, and a text that is not a
  // number compared with a number field.
  for (const char* bad : {"ID = ", "ID = 'x", "(ID = 'x'", "ID ! 3", "FFBMin = 'abc'"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TranslateFilter(bad, art.Def()), EKvfError);
  }
  try {
    TranslateFilter("ID = 'a' and and", art.Def());
  } catch (const EKvfError& e) {
    // Counting from 1, the second "and" in "ID = 'a' and and" starts at character 14.
    EXPECT_NE(std::string(e.what()).find("в позиции 14"), std::string::npos) << e.what();
  }
}

// Filters that differ in their constants alone share one translation; each
// must still come out exactly as translated afresh, errors included.
TEST_F(TableTest, FiltersOfOneShapeTranslateAsEachAlone) {
  const TTableDef& def = DM().T_FrnArt.Def();
  const char* filters[] = {
      "FFBMin <= 70 and FFBMax >= 70 and ID='E1'",
      "FFBMin <= 100 and FFBMax >= 100 and ID='E2'",
      "FFBMin <= -5 and FFBMax >= -5 and ID=''",     // a blank FFBMin no longer passes
      "FFBMin <= 0 and FFBMax >= 0 and ID='E1'",     // both blanks pass
      "FFBMin < 1", "FFBMin < 0", "FFBMin < 1",      // back to the first form
      "1 = 1 or ID = 'x'", "1 = 2 or ID = 'x'", "'b' > 'a' or ID = 'x'",
      "ID = 5", "ID = 5.5", "ID = 'E''1'",            // a number for a text field, a quote inside
      "FFBMin = '5'", "FFBMin = 'abc'", "FFBMin = ''", // the second is an error in one shape with the others
      "Color <> 'WH'", "Color <> ''",                 // a blank passes the first, not the second
      "FFBMin = FFBMax", "FFBMin = FFBMax",
      "ID = 'a' and and", "ID = 'x", "ID = 'x'",      // errors where the text does not parse or read
  };
  // Translate gives the SQL condition and appends the filter's constants to the vector passed in.
  // Three rounds make the later rounds answer from kept shapes.
  TFilterTranslations kept(def);
  for (int round = 1; round <= 3; ++round)  // a text asked before is kept, and then answered as kept
  for (const char* filter : filters) {
    SCOPED_TRACE(std::string(filter) + ", round " + std::to_string(round));
    std::string expectedError, error;
    TSqlCondition fresh;
    try {
      fresh = TranslateFilter(filter, def);
    } catch (const EKvfError& e) {
      expectedError = e.what();
    }
    // "before" stands for parameters the caller already holds; the expected list is "before"
    // followed by the fresh translation's parameters.
    std::vector<TFieldValue> params{std::string("before")};  // the values are added after these
    try {
      const TFilterSql& sql = kept.Translate(filter, params);
      EXPECT_EQ(sql.condition, fresh.sql);
    } catch (const EKvfError& e) {
      error = e.what();
    }
    // Error texts must match too, so a kept shape cannot hide an error that one filter of that
    // shape raises alone, such as FFBMin = 'abc'.
    EXPECT_EQ(error, expectedError);
    if (expectedError.empty()) {
      fresh.params.insert(fresh.params.begin(), std::string("before"));
      EXPECT_EQ(params, fresh.params);
    }
  }
}

TEST_F(TableTest, SqlWordsWorkAsFieldNames) {
  // Default, Group, Use and Integer are SQL words; the filters must still read them as field
  // names.
  fx_.Insert("FrnProp.db", {{"ID", int64_t{21}}, {"PropKey", int64_t{5}}, {"Default", int64_t{1}}});
  TTable& prop = DM().T_FrnProp;
  prop.SetFilter("PropKey = 5 and Default = 1");
  prop.SetFiltered(true);
  EXPECT_EQ(prop.RecordCount(), 1);
  prop.SetFiltered(false);
  TTable& cat = DM().T_Catalog;
  // AB-1 has no Group, Use, Integer or Virtual, so all four read as 0 and the row matches.
  cat.SetFilter("Group = 0 and Use = 0 and Integer = 0 and Virtual = 0");
  cat.SetFiltered(true);
  EXPECT_EQ(cat.RecordCount(), 1);
  cat.SetFiltered(false);
}

TEST_F(TableTest, OnlyDeclaredLookupAndCalculatedFieldsCanBeRead) {
  TTable& cat = DM().T_Catalog;
  ASSERT_TRUE(cat.FindKey({std::string("AB-1")}));
  // The lookups resolve Currency 2 to EUR and PriceGrp 1 to its name. On FrnArt, CatalogNameLookup
  // finds no catalog row for the current article and reads as null.
  EXPECT_EQ(cat.AsString("CurrencyLookup"), "EUR");
  EXPECT_EQ(cat.AsString("PriceGroupLookup"), "Опт");
  EXPECT_THROW(cat.Value("GOST"), EKvfError);  // stored, not declared
  EXPECT_THROW(cat.Value("Nonsense"), EKvfError);
  EXPECT_TRUE(DM().T_FrnArt.IsNull("CatalogNameLookup"));
  EXPECT_EQ(cat.AsString("name"), "Привод");  // names ignore case
}

TEST_F(TableTest, IndexesBookmarksAndFixedFilters) {
  TTable& art = DM().T_FrnArt;
  ASSERT_TRUE(art.Locate({"CatalogID"}, {std::string("A2")}));
  // A bookmark brings the cursor back after it moves, but not while a filter hides its row: A2 has
  // ID E2, outside ID = 'E1'.
  const TBookmark mark = art.GetBookmark();
  art.First();
  EXPECT_TRUE(art.GotoBookmark(mark));
  EXPECT_EQ(art.AsString("CatalogID"), "A2");
  art.SetFilter("ID = 'E1'");
  art.SetFiltered(true);
  EXPECT_FALSE(art.GotoBookmark(mark));
  art.SetFiltered(false);
  EXPECT_THROW(art.SetIndexName("NoSuchIndex"), EKvfError);
  // One filter walked in two orders: its query is made anew for each.
  fx_.Insert("Catalog.DB", {{"ID", std::string("AA-2")}, {"Name", std::string("Я-петля")}, {"Price", 3.0}});
  fx_.Insert("Catalog.DB", {{"ID", std::string("ZZ-3")}, {"Name", std::string("Б-ручка")}, {"Price", 4.0}});
  TTable& cat = DM().T_Catalog;
  // Refresh comes after rows were inserted directly through the fixture.
  cat.Refresh();
  // Price > 3.5 keeps AB-1 at 12.5 and ZZ-3 at 4.0, but not AA-2 at 3.0; the filter stays for the
  // rest of the test.
  TFilterScope filter(cat, "Price > 3.5");
  EXPECT_EQ(Walk(cat, "ID"), (std::vector<std::string>{"AB-1", "ZZ-3"}));
  cat.SetIndexName("NameIndex");
  EXPECT_EQ(Walk(cat, "ID"), (std::vector<std::string>{"ZZ-3", "AB-1"}));  // Б, П
  cat.SetIndexName("");
  EXPECT_EQ(Walk(cat, "ID"), (std::vector<std::string>{"AB-1", "ZZ-3"}));
}

TEST_F(TableTest, ParamListsAndMaterialsKeepTheirFixedFilters) {
  // A separate fixture and data module, so these rows do not mix with SetUp's. Of IDs 99 to 500,
  // each list table's fixed filter lets only one through, and T_Material hides row 0.
  test::TCatalogFixture fx;
  for (int id : {99, 150, 250, 350, 450, 500}) fx.Insert("ParamList.DB", {{"ID", int64_t{id}}});
  fx.Insert("Material.db", {{"ID", int64_t{0}}, {"Name", std::string("нет")}});
  fx.Insert("Material.db", {{"ID", int64_t{1}}, {"Name", std::string("ПВХ")}});
  TDM& dm = fx.OpenDM();
  EXPECT_EQ(Walk(dm.T_FalzList, "ID"), (std::vector<std::string>{"150"}));
  EXPECT_EQ(Walk(dm.T_DornList, "ID"), (std::vector<std::string>{"250"}));
  EXPECT_EQ(Walk(dm.T_StulpList, "ID"), (std::vector<std::string>{"350"}));
  EXPECT_EQ(Walk(dm.T_OpenList, "ID"), (std::vector<std::string>{"450"}));
  EXPECT_EQ(Walk(dm.T_Material, "ID"), (std::vector<std::string>{"1"}));
}

TEST_F(TableTest, WritesArePostedWholeOrNotAtAll) {
  TTable& cur = DM().T_Currency;
  // The table starts with EUR alone. The comma in "92,5" is read as a decimal point, giving 92.5.
  cur.Append();
  cur.SetValue("ID", int64_t{3});
  cur.SetValue("Name", std::string("USD"));
  cur.SetValue("Value", std::string("92,5"));
  cur.Post();
  EXPECT_EQ(cur.RecordCount(), 2);
  EXPECT_EQ(cur.AsFloat("Value"), 92.5);
  cur.Edit();
  // Rejected values throw without ending the edit; the Cancel that follows also drops the accepted
  // name, leaving USD.
  EXPECT_THROW(cur.SetValue("Name", std::string("TOOLONG")), EKvfError);  // A 5
  EXPECT_THROW(cur.SetValue("Gender", int64_t{70000}), EKvfError);        // S
  EXPECT_THROW(cur.SetValue("Value", std::string("abc")), EKvfError);
  cur.SetValue("Name", std::string("Дол"));
  cur.Cancel();
  EXPECT_EQ(cur.AsString("Name"), "USD");
  ASSERT_TRUE(cur.Locate({"ID"}, {int64_t{3}}));
  cur.Delete();
  EXPECT_EQ(cur.RecordCount(), 1);
  EXPECT_THROW(DM().T_Catalog.Edit(), EKvfError);  // the catalog is read-only
}

TEST_F(TableTest, ListenersMayComeAndGoWhileTheyAreTold) {
  TTable& cur = DM().T_Currency;
  std::vector<std::string> heard;
  int self = 0, late = 0;
  // This listener removes itself and adds late while the listeners are being told; late is first
  // told on the next change.
  self = cur.AddListener([&](const TTableChange&) {
    heard.push_back("self");
    cur.RemoveListener(self);  // removes itself while it runs
    late = cur.AddListener([&](const TTableChange&) { heard.push_back("late"); });
  });
  int victim = 0;
  cur.AddListener([&](const TTableChange&) {
    heard.push_back("remover");
    cur.RemoveListener(victim);
  });
  // victim is added after the remover, so removing it during a round skips it at once, while an
  // addition only counts from the next change.
  victim = cur.AddListener([&](const TTableChange&) { heard.push_back("victim"); });
  cur.First();
  EXPECT_EQ(heard, (std::vector<std::string>{"self", "remover"}));  // the victim was removed before its turn
  heard.clear();
  cur.First();
  // On the second change, self is gone, the remover finds nothing left to remove, and late is
  // told.
  EXPECT_EQ(heard, (std::vector<std::string>{"remover", "late"}));
  cur.RemoveListener(late);
}

TEST_F(TableTest, EventsSayWhatChangedAndDisabledControlsHearOneChange) {
  TTable& cur = DM().T_Currency;
  std::vector<TTableChange> events;
  const int id = cur.AddListener([&](const TTableChange& c) { events.push_back(c); });
  cur.First();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, TTableEvent::Scrolled);
  events.clear();
  cur.Edit();
  cur.SetValue("Name", std::string("ЕВР"));
  // Edit followed by SetValue gives exactly two events: the state change, then a field change
  // naming Name and row 0.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, TTableEvent::StateChanged);
  EXPECT_EQ(events[1].kind, TTableEvent::FieldChanged);
  EXPECT_EQ(events[1].field, "Name");
  EXPECT_EQ(events[1].row, 0);
  cur.Cancel();
  events.clear();
  cur.Edit();
  cur.SetValue("Name", std::string("ЕВР"));
  cur.Post();  // an edit that keeps the row's place: one row to repaint
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, TTableEvent::RowChanged);
  EXPECT_EQ(events.back().row, 0);
  cur.Append();
  cur.SetValue("ID", int64_t{1});
  cur.SetValue("Name", std::string("RUB"));
  cur.Post();  // a new row moves the others: the whole view
  EXPECT_EQ(events.back().kind, TTableEvent::DataChanged);
  events.clear();
  // Disabling is counted: two disables need two enables. The filter changes and the scroll in
  // between send nothing, the final enable sends one DataChanged, and an enable with nothing
  // changed sends nothing.
  cur.DisableControls();
  cur.DisableControls();
  cur.SetFilter("ID = 2");
  cur.SetFiltered(true);
  cur.First();
  cur.SetFiltered(false);
  cur.EnableControls();
  EXPECT_TRUE(events.empty());  // still disabled once
  EXPECT_TRUE(cur.ControlsDisabled());
  cur.EnableControls();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TTableEvent::DataChanged);
  events.clear();
  cur.DisableControls();
  cur.EnableControls();
  EXPECT_TRUE(events.empty());  // nothing happened, nothing to tell
  cur.RemoveListener(id);
}

TEST_F(TableTest, AGridReadsRowsByPositionWithoutMovingTheCursor) {
  TTable& art = DM().T_FrnArt;
  ASSERT_TRUE(art.Locate({"CatalogID"}, {std::string("A2")}));
  int events = 0;
  // ValueAt reads the current view by position without moving the cursor or telling listeners. A
  // position past the end reads blank, and an unknown field throws.
  const int id = art.AddListener([&](const TTableChange&) { ++events; });
  ASSERT_EQ(art.ViewCount(), 4);
  std::vector<std::string> column;
  for (int i = 0; i < art.ViewCount(); ++i) column.push_back(ValueAsString(art.ValueAt(i, "CatalogID")));
  EXPECT_EQ(column, (std::vector<std::string>{"A1", "A3", "A2", "A9"}));
  EXPECT_TRUE(IsBlank(art.ValueAt(9, "CatalogID")));
  EXPECT_THROW(art.ValueAt(0, "NoSuchField"), EKvfError);
  EXPECT_EQ(art.AsString("CatalogID"), "A2");  // the cursor stayed
  EXPECT_EQ(events, 0);
  art.RemoveListener(id);

  TTable& cur = DM().T_Currency;
  cur.First();
  cur.Edit();
  cur.SetValue("Name", std::string("ЕВР"));
  EXPECT_EQ(ValueAsString(cur.ValueAt(0, "Name")), "ЕВР");  // the edited row shows its buffer
  cur.Cancel();
  EXPECT_EQ(ValueAsString(cur.ValueAt(0, "Name")), "EUR");
  TTable& cat = DM().T_Catalog;
  // For every field, lookups included, a read by position at row 0 must equal the cursor's read at
  // row 0.
  for (const std::string& name : cat.FieldNames()) {  // lookups read the same by position as on the cursor
    SCOPED_TRACE(name);
    cat.First();
    EXPECT_EQ(ValueAsString(cat.ValueAt(0, name)), ValueAsString(cat.Value(name)));
  }
}

TEST_F(TableTest, QuotedValuesFindExactlyTheirRowEvenWithQuotesInside) {
  TTable& cur = DM().T_Currency;
  // Names with single quotes, doubled quotes and a double quote. QuotedFilterValue doubles each
  // single quote and wraps the text in single quotes, so each filter finds only its own row; ID >=
  // 10 keeps EUR out.
  const std::vector<std::string> names = {"O'N", "''", "'", "a'b'c", "x\"y"};
  int id = 10;
  for (const std::string& name : names) {
    cur.Append();
    cur.SetValue("ID", int64_t{id++});
    cur.SetValue("Name", name);
    cur.Post();
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TFilterScope scope(cur, "Name = " + QuotedFilterValue(name) + " and ID >= 10");
    ASSERT_EQ(cur.RecordCount(), 1);
    EXPECT_EQ(cur.AsString("Name"), name);
  }
  EXPECT_EQ(QuotedFilterValue("O'N"), "'O''N'");
  EXPECT_EQ(QuotedFilterValue(""), "''");
}

TEST_F(TableTest, AKeyViolationLeavesTheTableAsItWas) {
  // The order list is opened explicitly through the data module, and its errors name OrderLst.DB.
  // The second A-1 breaks the key: Post throws, the row stays in Insert until cancelled, and one
  // row is left.
  TTable& reg = DM().T_OrderList;
  ASSERT_NO_THROW(DM().OpenDataSet(reg));
  reg.Append();
  reg.SetValue("No", std::string("A-1"));
  reg.Post();
  reg.Append();
  reg.SetValue("No", std::string("A-1"));
  try {
    reg.Post();
    FAIL();
  } catch (const EKvfError& e) {
    EXPECT_EQ(std::string(e.what()), "Нарушение ключа в таблице [OrderLst.DB]");
  }
  EXPECT_EQ(reg.State(), TDataSetState::Insert);
  reg.Cancel();
  EXPECT_EQ(reg.RecordCount(), 1);
}

// The catalog's tables keep what they read; a calculation starting after a
// change of the file (by another program, or rows this program wrote) reads
// the change, in the tables the program only reads and in those the user keeps.
TEST_F(TableTest, ACalculationReadsTheCatalogAsTheFileIsWhenItStarts) {
  // A second connection to the catalog file stands for another program writing to it.
  TDatabase other(DM().DB_Catalog()->File(), false);
  struct TSeen {
    std::string name;
    int arts = 0;
    std::string group;
    bool operator==(const TSeen&) const = default;
  };
  // Each call opens a TCatalogReadScope, as a calculation does. It reads AB-1's name, the number
  // of E1 rows and the name of price group 1.
  auto read = [] {
    TCatalogReadScope calculation;
    TSeen seen;
    TTable& cat = DM().T_Catalog;
    if (cat.Locate({"ID"}, {std::string("AB-1")})) seen.name = cat.AsString("Name");
    TTable& art = DM().T_FrnArt;
    {
      TFilterScope filter(art, "ID = 'E1'");
      seen.arts = art.RecordCount();
    }
    TTable& grp = DM().T_PriceGrp;
    if (grp.Locate({"GroupID"}, {int64_t{1}})) seen.group = grp.AsString("Name");
    return seen;
  };
  // With no change between calls, three reads return the same result.
  ASSERT_EQ(read(), (TSeen{"Привод", 2, "Опт"}));
  ASSERT_EQ(read(), (TSeen{"Привод", 2, "Опт"}));  // asked again: kept
  ASSERT_EQ(read(), (TSeen{"Привод", 2, "Опт"}));  // read from what was kept
  struct Case {
    TDatabase* by;
    const char* sql;
    TSeen seen;
  };
  // Changes written through the other connection and through the data module's own database both
  // show in the next read, and the read after that agrees.
  const Case cases[] = {
      {&other, "UPDATE Catalog SET Name = 'Ручка' WHERE ID = 'AB-1'", {"Ручка", 2, "Опт"}},
      {&other, "INSERT INTO FrnArt (ID, CatalogID, \"Key\") VALUES ('E1', 'A7', 9)", {"Ручка", 3, "Опт"}},
      {&other, "UPDATE PriceGrp SET Name = 'Розница'", {"Ручка", 3, "Розница"}},
      {DM().DB_Catalog(), "UPDATE Catalog SET Name = 'Замок' WHERE ID = 'AB-1'", {"Замок", 3, "Розница"}},
      {DM().DB_Catalog(), "DELETE FROM FrnArt WHERE CatalogID = 'A7'", {"Замок", 2, "Розница"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    c.by->Exec(c.sql);
    EXPECT_EQ(read(), c.seen);
    EXPECT_EQ(read(), c.seen) << "from what was kept";
  }
  // A price group the user edits in this program is seen at once.
  TTable& grp = DM().T_PriceGrp;
  // An edit posted through the TTable shows in the next read, with no change to the file in
  // between.
  ASSERT_TRUE(grp.Locate({"GroupID"}, {int64_t{1}}));
  grp.Edit();
  grp.SetValue("Name", std::string("Дилер"));
  grp.Post();
  EXPECT_EQ(read(), (TSeen{"Замок", 2, "Дилер"}));
}

TEST(DataModule, AMissingTableIsReportedOnceAndTheOthersOpen) {
  test::TScriptedUi ui;
  test::TCatalogFixture fx;
  // FrnItoI.DB is dropped before opening. The open records one problem and shows no box, every
  // other catalog table is active, and using the missing one throws.
  fx.DropTable("FrnItoI.DB");
  TDM& dm = fx.OpenDM();
  ASSERT_EQ(fx.OpenProblems().size(), 1u);
  EXPECT_EQ(fx.OpenProblems()[0].rfind("Ошибка открытия файла [FrnItoI.DB]\r\n(", 0), 0u);
  EXPECT_TRUE(ui.boxes.empty()) << "said by whoever opened the catalog";
  for (TTable* t : dm.CatalogTables()) EXPECT_EQ(t->Active(), t != &dm.T_FrnItoI) << t->Name();
  EXPECT_THROW(dm.T_FrnItoI.First(), EKvfError);
}

TEST(DataModule, LocalSqlRunsAsWritten) {
  test::TScriptedUi ui;
  test::TCatalogFixture fx;
  fx.Insert("SysProp.DB", {{"ID", int64_t{21}}, {"GroupName", std::string("Цвет")}, {"ValueName", std::string("Белый")}});
  fx.Insert("SysProp.DB", {{"ID", int64_t{22}}, {"GroupName", std::string("Цвет")}, {"ValueName", std::string("Коричневый")}});
  fx.Insert("FrnProp.db", {{"ID", int64_t{21}}, {"PropKey", int64_t{7}}, {"Default", int64_t{0}}});
  fx.Insert("FrnProp.db", {{"ID", int64_t{22}}, {"PropKey", int64_t{7}}, {"Default", int64_t{1}}});
  fx.Insert("FrnProp.db", {{"ID", int64_t{21}}, {"PropKey", int64_t{8}}, {"Default", int64_t{0}}});
  TDM& dm = fx.OpenDM();
  TQuery q("Q_Prop");
  // SQL with ":KMDB_Catalog:" table names and quoted field names. The join keeps the two SysProp
  // rows linked to key 7, Белый first, then the row whose Default is 1.
  q.SQL = {"select T1.\"ID\", T1.\"GroupName\", T1.\"ValueName\", T.\"Default\", T.\"PropKey\"",
           "from \":KMDB_Catalog:FrnProp.DB\" T, \":KMDB_Catalog:SysProp.DB\" T1", "where", "T.\"ID\" = T1.\"ID\"",
           "and", "T.\"PropKey\" IN (7, 0, 0, 0, 0, 0, 0)"};
  ASSERT_NO_THROW(dm.OpenDataSet(q));
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.AsString("ValueName"), "Белый");
  q.Next();
  EXPECT_EQ(q.AsInteger("Default"), 1);

  TQuery reports("Q_Report");
  // A query on the report alias with an unquoted USE opens and finds no rows here.
  reports.SQL = {"SELECT *", "FROM \":KMDB_Report:Report.db\" T", "WHERE", "T.\"Group\" = 1", "AND", "USE = 1"};
  ASSERT_NO_THROW(dm.OpenDataSet(reports));
  EXPECT_EQ(reports.RecordCount(), 0);

  TQuery bad("Q_Bad");
  bad.SQL = {"select * from \":KMDB_Catalog:Nothing.DB\""};
  // A query of a table that is not there throws a message that starts with the SQL-open error and
  // includes the SQL text, and no box is shown.
  try {
    dm.OpenDataSet(bad);
    ADD_FAILURE() << "a query of a table that is not there opened";
  } catch (const EKvfError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Ошибка открытия SQL-запроса:\r\n(", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("SQL:\r\n(select * from"), std::string::npos);
  }
  EXPECT_TRUE(ui.boxes.empty()) << "the data module shows nothing itself";
}

}  // namespace
}  // namespace kvf
