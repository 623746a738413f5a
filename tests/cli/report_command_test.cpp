// kvf report end to end on the demo catalog: an order calculated with kvf calc,
// printed through a template into a PDF, and texts evaluated by the binding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run_kvf.h"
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
  const test::TRunResult text = [&] {
    test::TRunResult t;
    if (FILE* p = ::popen(("pdftotext -layout " + pdf + " -").c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) t.out.append(buf, n);
      ::pclose(p);
    }
    return t;
  }();
  for (const char* expected : {"Спецификация фурнитуры заказа ДЕМО-1", "Позиция 001: Окно: Комплект стандартный",
                               "Створка 700 x 1400 мм", "Одна тысяча двести тридцать четыре рубля /50", "Стр. 1 из 1"})
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;

  const auto broken = Kvf({"report", "pdf", Order(), "--template", KVF_SOURCE_DIR "/data/requests/window.json", "--out",
                           (dir_ / "x.pdf").string(), "--catalog", Catalog()});
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("window.json, строка 1"), std::string::npos) << broken.err;
  EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
}

}  // namespace
}  // namespace kvf
