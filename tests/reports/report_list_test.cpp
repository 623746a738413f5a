// The print dialog's logic on a report table of its own.
#include <gtest/gtest.h>

#include <fstream>

#include "storage/database.h"
#include "catalog/dm.h"
#include "storage/schema.h"
#include "core/error.h"
#include "reports/report_list.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// Each test gets a fresh temporary directory holding the report table. The fixture passes dm_ to
// SetDM and clears it with nullptr in TearDown, so no test sees another's rows.
class ReportListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dm_.ConnectDatabase("KMDB_Report", dir_.path());
    SetDM(&dm_);
    // Row arguments are name, file, print flag, copies, group and use flag. Four rows are in group
    // 11, one of them with use 0, and one row is in group 12.
    Row("Бланк заказа", "%blank.xml", 1, 2, 11, 1);
    Row("Спецификация", "%spec.xml", 0, 1, 11, 1);
    Row("Старый бланк", "%old.xml", 1, 1, 11, 0);
    Row("Материалы выборки", "%selmat.xml", 1, 1, 12, 1);
    Row("Нет файла", "%missing.xml", 1, 1, 11, 1);
    // Template files are written only for blank, spec and old. "%missing.xml" and "%selmat.xml"
    // therefore name files that do not exist.
    for (const char* f : {"blank.xml", "spec.xml", "old.xml"}) std::ofstream(dir_ / f) << "<report/>";
    list_.ReportDir = dir_.str();
  }
  void TearDown() override { SetDM(nullptr); }
  void Row(const char* name, const char* file, int print, int copies, int group, int use) {
    // The table name comes from TableDef("Report.db") and is quoted with QuoteIdent. Every value
    // is bound through a placeholder, with text as std::string and numbers as int64_t.
    auto s = dm_.DB_Report()->Prepare(
        "INSERT INTO " + QuoteIdent(TableDef("Report.db").sqlName) +
        " (\"Name\", \"FileName\", \"Default\", \"Copies\", \"Group\", \"Use\") VALUES (?, ?, ?, ?, ?, ?)");
    s.BindAll({std::string(name), std::string(file), int64_t(print), int64_t(copies), int64_t(group), int64_t(use)});
    s.Step();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TReportRow& r : list_.Rows) names.push_back(r.name);
    return names;
  }

  test::TScriptedUi ui_;
  test::TTempDir dir_;
  TDM dm_;
  TReportList list_;
};

TEST_F(ReportListTest, TheGroupAndTheUseFlagChooseTheRows) {
  // With the second argument false the query keeps only rows with USE = 1. Load with true also
  // returns "Старый бланк", and the rows come back in insertion order.
  EXPECT_EQ(TReportList::QueryLines(11, false),
            (std::vector<std::string>{"SELECT *", "FROM \":KMDB_Report:Report.db\" T", "WHERE", "T.\"Group\" = 11", "AND",
                                      "USE = 1"}));
  list_.Load(kOrderReportGroup, false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Бланк заказа", "Спецификация", "Нет файла"}));
  list_.Load(kOrderReportGroup, true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Бланк заказа", "Спецификация", "Старый бланк", "Нет файла"}));
  list_.Load(kSelectionReportGroup, false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Материалы выборки"}));
  // A file name starting with "%" resolves against ReportDir, so "%selmat.xml" becomes ReportDir +
  // "/selmat.xml". A full path is returned unchanged.
  EXPECT_EQ(list_.TemplatePath(list_.Rows[0]), dir_.str() + "/selmat.xml");
  TReportRow full{"x", "/srv/reports/a.xml", true, 1};
  EXPECT_EQ(list_.TemplatePath(full), "/srv/reports/a.xml");
}

TEST_F(ReportListTest, GroupPrintingAsksAtAMissingFileOrAFailureAndKeepsTheUsersEdits) {
  list_.Load(kOrderReportGroup, false);
  list_.Current = 1;
  std::vector<std::string> runs;
  // Records each run as the file's base name plus its copy count, for example "blank.xml x2".
  auto run = [&](const std::string& path, int copies) {
    runs.push_back(path.substr(path.rfind('/') + 1) + " x" + std::to_string(copies));
  };
  // Only rows with print set run. "Бланк заказа" runs with two copies, then "Нет файла" raises the
  // missing-file box and answer 1 goes on. In each case here the returned number equals the count
  // of runs that succeeded.
  ui_.answers = {1};  // the missing file: go on
  EXPECT_EQ(list_.PrintGroup(run), 1);
  EXPECT_EQ(runs, (std::vector<std::string>{"blank.xml x2"}));
  EXPECT_NE(ui_.boxes.back().text.find("Невозможно найти файл отчета!"), std::string::npos);
  EXPECT_EQ(list_.Current, 1) << "the current row stays";

  runs.clear();
  // Changing a row's print flag affects only the loaded list. Reloading restores the flags stored
  // in the table.
  list_.Rows[0].print = false;  // unchecked in the grid: for this list only
  list_.Rows[1].print = true;
  ui_.answers = {2};  // the missing file: stop
  EXPECT_EQ(list_.PrintGroup(run), 1);
  EXPECT_EQ(runs, (std::vector<std::string>{"spec.xml x1"}));
  list_.Load(kOrderReportGroup, false);
  EXPECT_TRUE(list_.Rows[0].print) << "the table itself never changes";

  int calls = 0;
  // The run throws on the first row. The box joins the heading and the exception text with "\r\n".
  // Answer 2 stops the group, so only one call is made and 0 is returned.
  ui_.answers = {2};  // a failing run: stop the group
  EXPECT_EQ(list_.PrintGroup([&](const std::string&, int) {
    ++calls;
    throw EKvfError("принтер не отвечает");
  }), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(ui_.boxes.back().text.find("Ошибка печати группы отчетов!\r\nпринтер не отвечает"), std::string::npos);

  // Preview on a row whose file is missing returns false. Its message ends with the resolved full
  // path and a period.
  list_.Current = 2;  // "Нет файла"
  EXPECT_FALSE(list_.Preview(run));
  EXPECT_EQ(ui_.boxes.back().text, "Невозможно найти файл отчета!\r\nФайл: " + dir_.str() + "/missing.xml.");
}

}  // namespace
}  // namespace kvf
