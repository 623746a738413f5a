// kvf report end to end on the demo catalog: an order calculated with kvf calc,
// printed through a template into a PDF, and texts evaluated by the binding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "storage/database.h"
#include "storage/schema.h"
#include "storage/schema_sql.h"
#include "support/run_kvf.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

class KvfReport : public ::testing::Test {
 protected:
  // Every test builds its own catalog under dir_/cat, copies in the demo ini file and logo, and
  // calculates the demo order into o.kfo370.
  void SetUp() override {
    ASSERT_EQ(Kvf({"catalog", "build", KVF_SOURCE_DIR "/data/catalog", Catalog()}).exitCode, 0);
    fs::copy_file(KVF_SOURCE_DIR "/data/demo/KVFurniture.ini", dir_ / "cat" / "KVFurniture.ini");
    fs::copy_file(KVF_SOURCE_DIR "/data/demo/logo.png", dir_ / "cat" / "logo.png");
    const auto calc =
        Kvf({"calc", KVF_SOURCE_DIR "/data/requests/demo_order.json", "--catalog", Catalog(), "--out", Order()});
    ASSERT_EQ(calc.exitCode, 0) << calc.err;
  }
  test::TRunResult Kvf(std::vector<std::string> args) { return test::RunKvf(args, {{"XDG_CONFIG_HOME", dir_.str()}}); }
  std::string Catalog() const { return (dir_ / "cat").string(); }
  std::string Order() const { return (dir_ / "o.kfo370").string(); }
  // The text of a PDF as pdftotext lays it out.
  static std::string PdfText(const fs::path& pdf) { return test::ShellOutput("pdftotext -layout " + pdf.string() + " -"); }
  test::TTempDir dir_;
};

TEST_F(KvfReport, EvalReadsTheBindingStandingOnAPosition) {
  // --position 2 makes the position variables refer to the second position of the order.
  const auto r = Kvf({"report", "eval", Order(),
                      "[_order_no] / [_POS_NAME] / [_CFCS_FALZSIZE_WIDTH]x[_CFCS_FALZSIZE_HEIGHT] / [_KVF_FIRMNAME]",
                      "--position", "2", "--catalog", Catalog()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "ДЕМО-10 / Окно в гостиную, штульповое / 700x1600 / ООО «Демо-Окна»\n");
  // An unknown variable makes the run exit 1, and the message names it.
  const auto unknown = Kvf({"report", "eval", Order(), "[_NOPE]", "--catalog", Catalog()});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("_NOPE"), std::string::npos);
  // Position 9 is past the demo order's positions, so the run exits 1.
  EXPECT_EQ(Kvf({"report", "eval", Order(), "x", "--position", "9", "--catalog", Catalog()}).exitCode, 1);
}

// eval evaluates as the report builder does, and a hostile text ends in a message.
TEST_F(KvfReport, EvalKnowsTheBuildersFunctionsAndRefusesHostileTexts) {
  // Builds n copies of s, used to make very deep or very long texts.
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct TCase {
    const char* what;
    std::string text;
    int exitCode;
    const char* found;  // in the output (exit 0) or the message (exit 1)
  };
  // The second IIF picks 1, and the 1/0 branch does not break it. 12000 nested parentheses exceed
  // the depth of 200. The flat sum has 10000 terms in 1+2·9999+2 = 20001 characters. The last text
  // has 40003 characters, above 32768.
  const TCase cases[] = {
      {"IIF", "[IIF(1=1,'да','нет')] [IIF(_order_no = 'ДЕМО-10', 1, 1/0)]", 0, "да 1"},
      {"deep parentheses", "[" + repeat("(", 12000) + "1" + repeat(")", 12000) + "]", 1, "вложенность глубже 200"},
      {"a long flat sum", "[1" + repeat("+1", 9999) + "]", 0, "10000"},
      {"too long", "[1" + repeat("+1", 20000) + "]", 1, "длиннее 32768 символов"},
  };
  for (const TCase& c : cases) {
    // SCOPED_TRACE puts the case name on any failure inside this iteration.
    SCOPED_TRACE(c.what);
    const auto r = Kvf({"report", "eval", Order(), c.text, "--catalog", Catalog()});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE((c.exitCode == 0 ? r.out : r.err).find(c.found), std::string::npos) << r.out << r.err;
  }
}

// Each order template of data/reports printed for the demo order: what the
// customer, the workshop and purchasing read on them.
TEST_F(KvfReport, TheDemoOrderTemplatesPrintTheirTotalsAndWords) {
  // Without pdftotext the PDF text cannot be read, so the test is skipped instead of failing.
  if (!fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils is installed by scripts/install-deps";
  struct Case {
    const char* templateFile;
    std::vector<const char*> expected;
  };
  const Case cases[] = {
      {"order_form.xml",
       {"Бланк заказа № ДЕМО-10", "ООО «Демо-Окна»", "ИНН 7700000000", "Петров Иван Сергеевич", "001. Окно в кухню",
        "Дверь, количество: 1 шт.", "Замок многозапорный", "0,89", "Итого:   66 268,60", "НДС 20%:   13 253,72",
        "Всего к оплате:   79 522,32",
        "Всего наименований 35 на сумму: Семьдесят девять тысяч пятьсот двадцать два рубля /32", "Стр. 2 из 2"}},
      {"fittings_spec.xml",
       {"Спецификация фурнитуры к заказу № ДЕМО-10", "Позиция 002. Окно в гостиную, штульповое",
        "Створка 2: 700 × 1600 мм по фальцу", "ручка на высоте 620 мм", "Свойства: Класс защиты: Стандарт", "E-GEAR",
        "Строк в створке: 23, штук: 29", "Позиций: 3, створок с фурнитурой: 4"}},
      {"order_materials.xml",
       {"Ведомость материалов заказа № ДЕМО-10", "PLM206225-35", "Итого по заказу:   66 268,60", "Всего:   79 522,32",
        "Итого по странице:", "Стр. 1 из 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateFile);
    const fs::path pdf = dir_ / (std::string(c.templateFile) + ".pdf");
    const auto r = Kvf({"report", "pdf", Order(), "--template", std::string(KVF_SOURCE_DIR "/data/reports/") + c.templateFile,
                        "--out", pdf.string(), "--catalog", Catalog()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, pdf.string() + "\n");
    // Layout mode puts runs of spaces between columns, so both sides are squeezed before
    // comparing.
    std::string text = PdfText(pdf);
    // the layout puts runs of blanks between columns: one blank is enough to compare
    for (const char* e : c.expected) {
      // Consecutive blanks are folded to one. For example, "Итого:   66 268,60" becomes "Итого: 66
      // 268,60".
      std::string squeezed;
      for (char ch : text)
        if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
      // The expected text is squeezed the same way, so the spacing written in cases does not
      // matter.
      std::string want;
      for (const char* p = e; *p; ++p)
        if (!(*p == ' ' && !want.empty() && want.back() == ' ')) want += *p;
      EXPECT_NE(squeezed.find(want), std::string::npos) << e << "\n" << text;
    }
  }
  const std::string materials = PdfText(dir_ / "order_materials.xml.pdf");
  // Сортировка по имени must put Гарнитур before Штульповый in the materials list.
  EXPECT_LT(materials.find("Гарнитур нажимной"), materials.find("Штульповый запор")) << "sorted by name";

  const auto broken = Kvf({"report", "pdf", Order(), "--template", KVF_SOURCE_DIR "/data/requests/window.json", "--out",
                           (dir_ / "x.pdf").string(), "--catalog", Catalog()});
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("window.json, строка 1"), std::string::npos) << broken.err;
  EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
}

// The order form's particulars grow with their texts: a long object, address
// or remark pushes the lines below it down instead of printing over them.
TEST_F(KvfReport, LongParticularsOfTheOrderFormPushWhatFollows) {
  if (!fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils is installed by scripts/install-deps";
  // The demo request is changed to carry long texts, so the particulars need more than one line.
  nlohmann::json request = nlohmann::json::parse(test::Slurp(KVF_SOURCE_DIR "/data/requests/demo_order.json"));
  request["order"]["FObjectName"] = "Жилой комплекс «Северная звезда», корпус 3, секция 2, квартиры с 1 по 120";
  request["order"]["FAddress"] = "Московская область, городской округ Красногорск, деревня Путилково, Пятницкое шоссе, владение 21";
  request["order"]["FRemark"] = "Монтаж после 20.12; откосы не заказывать; на створках с ручкой ниже 900 мм ставить детский "
                                "замок; цвет накладок согласовать с заказчиком до отгрузки";
  std::ofstream(dir_ / "long.json") << request.dump();
  const fs::path file = dir_ / "long.kfo370", pdf = dir_ / "long.pdf";
  ASSERT_EQ(Kvf({"calc", (dir_ / "long.json").string(), "--catalog", Catalog(), "--out", file.string()}).exitCode, 0);
  const auto r = Kvf({"report", "pdf", file.string(), "--template", KVF_SOURCE_DIR "/data/reports/order_form.xml", "--out",
                      pdf.string(), "--catalog", Catalog()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Each word's box on the first page: where a word starts and ends down the page.
  const std::string boxes = test::ShellOutput("pdftotext -bbox -f 1 -l 1 " + pdf.string() + " -");
  auto box = [&boxes](const std::string& word) {
    // The search goes from the word's closing tag back to its opening <word, so only this word's
    // attributes are read.
    const size_t end = boxes.find(">" + word + "</word>");
    EXPECT_NE(end, std::string::npos) << word << "\n" << boxes;
    const size_t start = boxes.rfind("<word", end);
    auto number = [&](const char* attribute) {
      // Adding 2 skips the =" after the attribute name, and the number runs up to the next quote.
      const size_t at = boxes.find(attribute, start) + std::string(attribute).size() + 2;
      return std::stod(boxes.substr(at, boxes.find('"', at) - at));
    };
    return std::pair{number("yMin"), number("yMax")};
  };
  // slack allows for rounding when the lines only touch.
  const double slack = 0.01;
  // A label below a text must start no higher than the text's last word ends. Otherwise the two
  // print over each other.
  EXPECT_GE(box("Фурнитура:").first + slack, box("Путилково,").second) << "the object's second line";
  EXPECT_GE(box("Примечание:").first + slack, box("ценовая").second);
  EXPECT_GE(box("Изделия").first + slack, box("отгрузки").second) << "the band grows with the remark";
}

// Templates and pictures are read only from regular files of a bounded size:
// a device, a FIFO or a huge file is refused at once (a template, exit 1) or
// left blank with a warning (a picture, the report still prints).
TEST_F(KvfReport, TemplatesAndPicturesAreReadOnlyFromRegularFilesOfBoundedSize) {
  const fs::path fifo = dir_ / "fifo.xml", huge = dir_ / "huge.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  { std::ofstream(huge) << "<report/>"; }
  // 16 MiB + 1 byte is one byte over the limit. resize_file makes the file that size without
  // writing data.
  fs::resize_file(huge, (16u << 20) + 1);  // sparse: nothing is written
  struct TCase {
    std::string file;
    const char* message;
  };
  // A device and a FIFO fail the regular-file check, and the huge file fails the size check. Each
  // message must name the file.
  for (const TCase& c : {TCase{"/dev/zero", "не является обычным файлом"}, TCase{fifo.string(), "не является обычным файлом"},
                         TCase{huge.string(), "больше 16 МБ"}}) {
    SCOPED_TRACE(c.file);
    const auto r = Kvf({"report", "pdf", Order(), "--template", c.file, "--out", (dir_ / "x.pdf").string(), "--catalog",
                        Catalog()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << "names the file: " << r.err;
  }
  const fs::path pictureFifo = dir_ / "logo.fifo", tpl = dir_ / "picture.xml";
  ASSERT_EQ(::mkfifo(pictureFifo.c_str(), 0600), 0);
  // A minimal template whose picture is read from the FIFO, next to a text that still has to
  // print.
  std::ofstream(tpl) << "<report version=\"1\"><band kind=\"ReportTitle\" height=\"20\">"
                        "<picture name=\"Logo\" x=\"0\" y=\"0\" w=\"20\" h=\"20\">" << pictureFifo.string()
                     << "</picture><text name=\"T\" x=\"30\" y=\"0\" w=\"50\" h=\"5\">напечатан</text></band></report>";
  const auto r = Kvf({"report", "pdf", Order(), "--template", tpl.string(), "--out", (dir_ / "p.pdf").string(),
                      "--catalog", Catalog()});
  // A picture that is refused only prints a warning: the run exits 0 and the PDF exists.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Рисунок Logo не напечатан"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(pictureFifo.string()), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "p.pdf"));
}

// The demo templates entered in a configuration's report list with kvf report
// add, listed per group, printed by group, and a selection printed with its own.
TEST_F(KvfReport, TheListOfTheConfigurationAndGroupPrinting) {
  if (!fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils is installed by scripts/install-deps";
  const fs::path reports = dir_ / "reports", server = dir_ / "server";
  // Report paths starting with % below are relative to the report folder set here.
  ASSERT_EQ(Kvf({"config", "add", "T", "--catalog", Catalog(), "--server", server.string(), "--report", reports.string()})
                .exitCode,
            0);
  // The report folder is created and filled only after config add, since add is given the folder
  // only as a path.
  fs::create_directories(reports);
  for (const char* f : {"order_form.xml", "fittings_spec.xml", "selection_materials.xml"})
    fs::copy_file(fs::path(KVF_SOURCE_DIR "/data/reports") / f, reports / f);
  auto add = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"report", "add"});
    args.insert(args.end(), {"--config", "T"});
    return Kvf(args);
  };
  EXPECT_EQ(add({"Бланк заказа", "%order_form.xml", "--group", "11", "--print", "--copies", "2"}).exitCode, 0);
  EXPECT_EQ(add({"Спецификация", "%fittings_spec.xml", "--group", "11"}).exitCode, 0);
  EXPECT_EQ(add({"Скрытый", "%fittings_spec.xml", "--group", "11", "--print", "--hidden"}).exitCode, 0);
  EXPECT_EQ(add({"Материалы подборки", "%selection_materials.xml", "--group", "12", "--print"}).exitCode, 0);
  // An entry whose file is missing is refused at add time.
  const auto missing = add({"Нет файла", "%none.xml", "--group", "11"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("Невозможно найти файл отчета!"), std::string::npos) << missing.err;
  // Adding the same name and group again replaces the entry and turns printing on, so the list
  // still has one Спецификация.
  EXPECT_EQ(add({"Спецификация", "%fittings_spec.xml", "--group", "11", "--print"}).exitCode, 0) << "replaced";

  const auto list = Kvf({"report", "list", Order(), "--config", "T"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // The hidden entry and group 12's selection report are not in this listing. --all with --json
  // below shows the hidden one too.
  EXPECT_EQ(list.out, "Бланк заказа\t%order_form.xml\t1\t2\nСпецификация\t%fittings_spec.xml\t1\t1\n");
  EXPECT_NE(Kvf({"report", "list", Order(), "--all", "--json", "--config", "T"}).out.find("\"Скрытый\""), std::string::npos);

  // A file removed after it was listed makes group printing report the missing file and go on with
  // the rest.
  fs::remove(reports / "fittings_spec.xml");
  const auto group = Kvf({"report", "group", Order(), "--out-dir", (dir_ / "out").string(), "--config", "T"});
  EXPECT_EQ(group.exitCode, 0) << group.err;
  EXPECT_EQ(group.out, (dir_ / "out" / "order_form.pdf").string() + "\n");
  EXPECT_NE(group.err.find("Невозможно найти файл отчета!"), std::string::npos) << "asked, and went on";
  // The printed header carries the configuration's name T.
  EXPECT_NE(PdfText(dir_ / "out" / "order_form.pdf").find("T: бланк заказа № ДЕМО-10"), std::string::npos) << "the configuration's name";

  fs::create_directories(server);
  fs::copy_file(Order(), server / "o.kfo370");
  const std::string selection = (server / "s.kfs370").string();
  // The selection holds the copied order, so a selection report can be printed from it.
  ASSERT_EQ(Kvf({"selection", "add", selection, (server / "o.kfo370").string(), "--config", "T"}).exitCode, 0);
  // The template is named by its list name in other letter case, not by a path.
  const auto bySelection = Kvf({"report", "pdf", selection, "--template", "материалы подборки", "--out",
                                (dir_ / "s.pdf").string(), "--config", "T"});
  ASSERT_EQ(bySelection.exitCode, 0) << bySelection.err;
  const std::string text = PdfText(dir_ / "s.pdf");
  for (const char* e : {"Материалы подборки № б/н", "Заказы: ДЕМО-10", "ДЕМО-10", "Балконная дверь", "Итого:", "66 268,60"})
    EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
}

}  // namespace
}  // namespace kvf
