// kvf report end to end on the demo catalog: an order calculated with kvf calc,
// printed through a template into a PDF, and texts evaluated by the binding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalog/database.h"
#include "catalog/schema.h"
#include "catalog/schema_sql.h"
#include "support/run_kvf.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

class KvfReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Kvf({"catalog", "build", KVF_SOURCE_DIR "/data/catalog", Catalog()}).exitCode, 0);
    fs::copy_file(KVF_SOURCE_DIR "/data/demo/KVFurniture.ini", dir_ / "cat" / "KVFurniture.ini");
    const auto calc = Kvf({"calc", KVF_SOURCE_DIR "/data/requests/window.json", "--catalog", Catalog(), "--out", Order()});
    ASSERT_EQ(calc.exitCode, 0) << calc.err;
  }
  test::TRunResult Kvf(std::vector<std::string> args) { return test::RunKvf(args, {{"XDG_CONFIG_HOME", dir_.str()}}); }
  std::string Catalog() const { return (dir_ / "cat").string(); }
  std::string Order() const { return (dir_ / "o.kfo370").string(); }
  test::TTempDir dir_;
};

TEST_F(KvfReport, EvalReadsTheBindingStandingOnAPosition) {
  const auto r = Kvf({"report", "eval", Order(),
                      "[_order_no] / [_POS_NAME] / [_CFCS_FALZSIZE_WIDTH]x[_CFCS_FALZSIZE_HEIGHT] / [_KVF_FIRMNAME]",
                      "--position", "1", "--catalog", Catalog()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "ДЕМО-1 / Окно: Комплект стандартный / 700x1400 / ООО «Демо-Окна»\n");
  const auto unknown = Kvf({"report", "eval", Order(), "[_NOPE]", "--catalog", Catalog()});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("_NOPE"), std::string::npos);
  EXPECT_EQ(Kvf({"report", "eval", Order(), "x", "--position", "9", "--catalog", Catalog()}).exitCode, 1);
}

TEST_F(KvfReport, PdfOfTheSampleSpecification) {
  if (!fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils is installed by scripts/install-deps";
  const std::string pdf = (dir_ / "spec.pdf").string();
  const auto r = Kvf({"report", "pdf", Order(), "--template", KVF_SOURCE_DIR "/data/reports/spec_sample.xml", "--out", pdf,
                      "--catalog", Catalog()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, pdf + "\n");
  const std::string text = test::ShellOutput("pdftotext -layout " + pdf + " -");
  for (const char* expected : {"Спецификация фурнитуры заказа ДЕМО-1", "Позиция 001: Окно: Комплект стандартный",
                               "Створка 700 x 1400 мм", "Одна тысяча двести тридцать четыре рубля /50", "Стр. 1 из 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  const auto broken = Kvf({"report", "pdf", Order(), "--template", KVF_SOURCE_DIR "/data/requests/window.json", "--out",
                           (dir_ / "x.pdf").string(), "--catalog", Catalog()});
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("window.json, строка 1"), std::string::npos) << broken.err;
  EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
}

TEST_F(KvfReport, TheListOfTheConfigurationAndGroupPrinting) {
  const fs::path reports = dir_ / "reports";
  ASSERT_EQ(Kvf({"config", "add", "T", "--catalog", Catalog(), "--server", (dir_ / "server").string(), "--report",
                 reports.string()})
                .exitCode,
            0);
  fs::create_directories(reports);
  fs::copy_file(KVF_SOURCE_DIR "/data/reports/spec_sample.xml", reports / "spec.xml");
  {
    TDatabase db(reports / DatabaseFileOfAlias("KMDB_Report"), true);
    CreateAliasTables(db, "KMDB_Report");
    auto row = [&](const char* name, const char* file, int print, int copies, int group, int use) {
      TStatement& s = db.Prepare("INSERT INTO " + QuoteIdent(TableDef("Report.db").sqlName) +
                                 " (\"Name\", \"FileName\", \"Default\", \"Copies\", \"Group\", \"Use\") VALUES (?, ?, ?, ?, ?, ?)");
      s.BindAll({std::string(name), std::string(file), int64_t(print), int64_t(copies), int64_t(group), int64_t(use)});
      s.Step();
    };
    row("Спецификация", "%spec.xml", 1, 2, 11, 1);
    row("Скрытый", "%spec.xml", 1, 1, 11, 0);
    row("Нет файла", "%none.xml", 1, 1, 11, 1);
    row("Выборка", "%sel.xml", 1, 1, 12, 1);
  }
  const auto list = Kvf({"report", "list", Order(), "--config", "T"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out, "Спецификация\t%spec.xml\t1\t2\nНет файла\t%none.xml\t1\t1\n");
  EXPECT_NE(Kvf({"report", "list", Order(), "--all", "--json", "--config", "T"}).out.find("\"Скрытый\""), std::string::npos);

  const auto group = Kvf({"report", "group", Order(), "--out-dir", (dir_ / "out").string(), "--config", "T"});
  EXPECT_EQ(group.exitCode, 0) << group.err;
  EXPECT_EQ(group.out, (dir_ / "out" / "spec.pdf").string() + "\n");
  EXPECT_NE(group.err.find("Невозможно найти файл отчета!"), std::string::npos) << "asked, and went on";

  const auto byName = Kvf({"report", "pdf", Order(), "--template", "спецификация", "--out", (dir_ / "n.pdf").string(),
                           "--config", "T"});
  EXPECT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_TRUE(fs::exists(dir_ / "n.pdf"));
}

}  // namespace
}  // namespace kvf
