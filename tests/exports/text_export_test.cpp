// The distributors' text files byte by byte, the XML order file, the
// remembered fields and the file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "core/config_store.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/setup.h"
#include "catalog/dm.h"
#include "exports/export_log.h"
#include "exports/export_params.h"
#include "exports/text_export.h"
#include "exports/xml_export.h"
#include "support/catalog_fixture.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;
// Sp(n) is n ASCII spaces. The column widths below are counted in characters; the Cyrillic text
// around them becomes one byte per character only after Utf8ToCp1251.
std::string Sp(size_t n) { return std::string(n, ' '); }

// Both catalog articles are inserted before OpenDM. The two lines are kept in the order B-2, then
// A-1, so a format that sorts can be told apart from one that keeps collection order.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // B-2 has all three production articles. A-1 has neither ProdArticle nor ProdArticle3, and its
    // name is longer than the 45-character name column.
    Article("B-2", "PB2", "PB2-2", "Ножницы размер 2 (610-809 мм) левые", "шт", "PB2-3");
    Article("A-1", "", "PA1-2", "Накладка нижней петли, белый, с очень длинным названием артикула", "упак.10 шт");  // 10 characters, the most the field holds
    fx_.OpenDM();
    params_.firmId = "0042";
    params_.firmName = "ООО «Окна»";
    params_.orderNo = 7;
    params_.orderName = "З-12";
    params_.date = EncodeDate(2026, 12, 12);
    lines_ = {Line("B-2", 2.5f, 10.5), Line("A-1", 12, 1234.5)};
  }
  void Article(const char* id, const char* prod, const char* prod2, const char* name, const char* unit,
               const char* prod3 = "") {
    fx_.Insert("Catalog.DB", {{"ID", std::string(id)}, {"ProdArticle", std::string(prod)}, {"ProdArticle2", std::string(prod2)},
                              {"ProdArticle3", std::string(prod3)}, {"Name", std::string(name)}, {"Unit", std::string(unit)}});
  }
  // Cost is price times quantity: 1234.5 × 12 = 14814 for A-1 and 10.5 × 2.5 = 26.25 for B-2. Base
  // price and price are equal, so a discount column shows 0.
  static TkvfMatListItem Line(const char* article, float number, double price) {
    TkvfMatListItem m;
    m.FArticle = article;
    m.FNumber = number;
    m.FBasePrice = m.FPrice = TMoney::FromDouble(price);
    m.FCost = m.FPrice * number;
    return m;
  }
  // Five header lines, each indented by 20 spaces and ended by CR LF, as the TBM test expects
  // them.
  static std::string Header() {
    return Sp(20) + "Шифр фирмы 0042\r\n" + Sp(20) + "Фирма ООО «Окна»\r\n" + Sp(20) + "Заявка № 7\r\n" + Sp(20) +
           "Название З-12\r\n" + Sp(20) + "Дата заявки 12.12.2026\r\n";
  }

  test::TCatalogFixture fx_;
  test::TScriptedUi ui_;
  TExportParams params_;
  TkvfMatList lines_;
};

// The expected text is written in UTF-8 and converted, so the comparison is against the exact
// CP1251 bytes the export produces.
TEST_F(ExportTest, TbmFileIsExactToTheByteInCollectionOrder) {
  // The rules, the title and the footer lines are all 80 columns wide; the signature line is 20 +
  // 15 + 24 + 21 = 80. Data lines are 16 + 45 + 7 + 9 = 77. A-1's name is cut to its first 45
  // characters, ending at "длинным", and 12 is right-aligned in 7.
  const std::string rule = std::string(80, '-') + "\r\n";
  const std::string expected =
      Header() + rule + "    Артикул" + Sp(23) + "Название" + Sp(22) + "Кол.  Ед.изм." + Sp(3) + "\r\n" + rule +
      // the second production article, 16 wide; the name, 45 wide; the quantity "%.0f", 7 wide right; the unit 9 wide right
      "PB2-2" + Sp(11) + "Ножницы размер 2 (610-809 мм) левые" + Sp(10) + Sp(6) + "2" + Sp(7) + "шт" + "\r\n" +
      "PA1-2" + Sp(11) + "Накладка нижней петли, белый, с очень длинным" + Sp(5) + "12" + "пак.10 шт" + "\r\n" +  // the unit's last 9 characters
      rule + Sp(80) + "\r\n" + Sp(20) + "Заявку составил" + std::string(24, '_') + Sp(21) + "\r\n";
  EXPECT_EQ(TextExportBytes(TExportFormat::TBM, params_, lines_), Utf8ToCp1251(expected));
}

// Rows 8 and 9 are the data lines, sorted so that A-1 comes before B-2, and row 12 is the
// signature. getline leaves each CR at the end of its row.
TEST_F(ExportTest, VorneBelaSortsByIdentifierAndAddsTheFourPrices) {
  const std::string bytes = TextExportBytes(TExportFormat::Vorne, params_, lines_);
  const std::string text = Cp1251ToUtf8(bytes);
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  ASSERT_EQ(rows.size(), 13u);
  // The first 77 columns match the TBM title. Four price columns of 22, 13, 23 and 13 then bring
  // the width to 148.
  EXPECT_EQ(Utf8Length(rows[6]), 148u + 1) << "the title line, then CR";
  EXPECT_EQ(rows[6], "    Артикул" + Sp(23) + "Название" + Sp(22) + "Кол.  Ед.изм. Цена без скидки" + Sp(6) + "Скидка" +
                         Sp(7) + "Цена со скидкой" + Sp(8) + "Сумма" + Sp(8) + "\r");
  // A-1 before B-2; no ProdArticle: an empty article column.
  EXPECT_EQ(rows[8].substr(0, 16), Sp(16));
  // The last 68 characters before CR: price 1234,5 with four decimals and a comma, discount 0
  // because base price and price are equal, the discounted price, and the sum 1234.5 × 12 =
  // 14814,0000.
  EXPECT_EQ(rows[8].substr(rows[8].size() - 1 - 68), Sp(8) + "1234,5000" + Sp(11) + "0,0000" + Sp(8) + "1234,5000" +
                                                          Sp(7) + "14814,0000\r");
  EXPECT_EQ(rows[9].substr(0, 16), "PB2" + Sp(13));
  EXPECT_EQ(Utf8Length(rows[9]), 145u + 1);
  // 64 + 15 + 24 + 45 = 148, so the signature is padded to the title's width.
  EXPECT_EQ(rows[12], Sp(64) + "Заявку составил" + std::string(24, '_') + Sp(45) + "\r");
}

// An empty list still gets 11 lines: five header lines, three rules, the title, a blank line and
// the signature.
TEST_F(ExportTest, AnEmptyListHasNoDataLinesAndAMissingArticleWritesNothing) {
  const std::string empty = Cp1251ToUtf8(TextExportBytes(TExportFormat::TBM, params_, {}));
  EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 11);
  test::TTempDir dir;
  // The Export folder does not exist yet in the fresh temporary directory, so the first write has
  // to create it.
  params_.fileName = (dir / "Export" / "Z00420007.txt").string();
  ASSERT_TRUE(WriteExportFile(TExportFormat::TBM, params_, lines_, "A.kfo370"));
  const auto before = fs::file_size(params_.fileName);
  // GONE is not in the catalog. With overwriting allowed, the write fails with the TBM error, and
  // the file keeps its earlier size rather than becoming a partial request.
  lines_.push_back(Line("GONE", 1, 1));
  ui_.answers = {1};  // overwrite
  EXPECT_FALSE(WriteExportFile(TExportFormat::TBM, params_, lines_, "A.kfo370"));
  EXPECT_NE(ui_.boxes.back().text.find("Ошибка записи данных в файл экспорта ТБМ Навигатор"), std::string::npos);
  EXPECT_EQ(fs::file_size(params_.fileName), before) << "the previous file, never half a request";
  // With overwriting refused, the call returns false even for an empty list, and the file is
  // untouched.
  ui_.answers = {0};
  EXPECT_FALSE(WriteExportFile(TExportFormat::TBM, params_, {}, "A.kfo370")) << "overwriting refused";
  EXPECT_EQ(fs::file_size(params_.fileName), before);
}

// The one run of an export: an unfit firm code stops it before anything is
// written or remembered; a written file is uploaded only by a format whose
// dialog asks it, and only when asked.
TEST_F(ExportTest, AnExportRunChecksRemembersWritesAndUploadsWhenAsked) {
  test::TTempDir dir;
  TConfigStore store(dir / "registry.json");
  TkvfSetup setup;
  std::vector<std::string> sent;
  // The runner records each file handed to it and returns an empty string, which is taken as
  // success.
  const TUploadRunner run = [&sent](const TFtpTarget&, const std::string& file) {
    sent.push_back(file);
    return std::string();
  };
  struct TCase {
    TExportFormat format;
    const char* firmId;
    bool upload;
    bool written, uploaded;
  };
  // The cases share one directory and run in order. The fourth leaves the XML file in place, so
  // the fifth finds it, is refused overwriting by the scripted "no", and writes and uploads
  // nothing. The first case's slash in the firm code makes the run throw before writing. The
  // second shows that TBM ignores the upload flag.
  const TCase cases[] = {
      {TExportFormat::TBM, "A/B", false, false, false},
      {TExportFormat::TBM, "0042", true, true, false},
      {TExportFormat::XML, "0042", false, true, false},
      {TExportFormat::XML, "0042", true, true, true},
      {TExportFormat::XML, "0042", true, false, false},  // the file there already, overwriting refused
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(ExportFormatOf(c.format).key) + " " + c.firmId + (c.upload ? " upload" : ""));
    sent.clear();
    params_.firmId = c.firmId;
    params_.orderNo = 7;
    params_.upload = c.upload;
    params_.fileName = (dir / (std::string("Z") + ExportFormatOf(c.format).key + ExportFormatOf(c.format).extension)).string();
    // refused holds only for the last case, the one with upload set and nothing written. For it
    // the earlier file is kept, so that the overwrite question comes up.
    const bool refused = c.upload && !c.written;
    if (!refused) fs::remove(params_.fileName);
    ui_.answers = {0};  // "Переписать?" answered no
    // The number remembered before the run. It is compared after the run whenever the run must
    // leave the store unchanged.
    const int remembered = LoadExportParams(c.format, store, setup, "", dir.str(), 0).orderNo;
    TExportResult result;
    if (refused) {
      result = ExportDocument(c.format, params_, lines_, "A.kfo370", store, FtpTargetOf(setup), run);
      EXPECT_EQ(LoadExportParams(c.format, store, setup, "", dir.str(), 0).orderNo, remembered) << "nothing remembered";
    } else if (!c.written) {
      EXPECT_THROW(ExportDocument(c.format, params_, lines_, "A.kfo370", store, FtpTargetOf(setup), run), EKvfError);
      // 1 is the number handed out by a store that has never saved this format; the first case
      // runs before any save.
      EXPECT_EQ(LoadExportParams(c.format, store, setup, "", dir.str(), 0).orderNo, 1) << "nothing remembered";
    } else {
      result = ExportDocument(c.format, params_, lines_, "A.kfo370", store, FtpTargetOf(setup), run);
      // The saved request number 7 comes back counted up to 8.
      EXPECT_EQ(LoadExportParams(c.format, store, setup, "", dir.str(), 0).orderNo, 8) << "remembered";
    }
    EXPECT_EQ(result.written, c.written);
    EXPECT_EQ(fs::exists(params_.fileName), c.written || refused);
    EXPECT_EQ(result.uploaded, c.uploaded);
    EXPECT_EQ(sent, c.uploaded ? std::vector<std::string>{params_.fileName} : std::vector<std::string>{});
  }
  // Each format's key finds its own definition, compared by address; an unknown key gives nullptr.
  for (const TExportFormatDef& f : ExportFormats()) EXPECT_EQ(FindExportFormat(f.key), &f);
  EXPECT_EQ(FindExportFormat("csv"), nullptr);
}

TEST_F(ExportTest, AnExportFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
  test::TTempDir dir;
  // A plain file named Export sits where the folder must go, so no folder below it can be created.
  // Each format must report this in exactly one message that names the format, and must leave only
  // that file in the directory.
  std::ofstream(dir / "Export") << "a file where the folder should be";
  struct Case {
    const char* file;
    std::function<bool()> write;
    const char* message;
  };
  const Case cases[] = {
      {"Z00420007.txt", [&] { return WriteExportFile(TExportFormat::Vorne, params_, lines_, "A.kfo370"); },
       "Ошибка записи данных в файл экспорта Ворне Бела"},
      {"Z00420007.xml", [&] { return WriteExportFile(TExportFormat::XML, params_, lines_, "A.kfo370"); }, "Ошибка записи данных в файл экспорта XML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    params_.fileName = (dir / "Export" / "sub" / c.file).string();
    ui_.boxes.clear();
    EXPECT_FALSE(c.write());
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_NE(ui_.boxes[0].text.find(c.message), std::string::npos) << ui_.boxes[0].text;
    EXPECT_NE(ui_.boxes[0].text.find("Не удается создать папку"), std::string::npos) << ui_.boxes[0].text;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no temporary file left";
}

// The window and kvf write a request through one function: the file, then the
// log's line under the document's file.
TEST_F(ExportTest, AWrittenRequestIsLoggedUnderTheDocumentsFile) {
  test::TTempDir dir;
  // Connected to a folder inside the temporary directory, so the log read below holds only this
  // test's entries.
  DM().ConnectDatabase("KMDB_Registry", dir / "Registry");
  // The Export file blocks the third write, which fails and so adds no log line.
  std::ofstream(dir / "Export") << "a file where the folder should be";
  params_.fileName = (dir / "Z00420007.txt").string();
  ASSERT_TRUE(WriteExportFile(TExportFormat::TBM, params_, lines_, "/orders/З-12.kfo370"));
  params_.fileName = (dir / "Z00420007.xml").string();
  ASSERT_TRUE(WriteExportFile(TExportFormat::XML, params_, lines_, "/orders/З-12.kfo370"));
  params_.fileName = (dir / "Export" / "Z00420008.txt").string();
  EXPECT_FALSE(WriteExportFile(TExportFormat::Vorne, params_, lines_, "/orders/З-12.kfo370")) << "not written: not logged";
  const std::vector<TExportLogEntry> log = ReadExportLog();  // newest first
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].format, "xml");
  EXPECT_EQ(log[1].format, "tbm");
  for (const TExportLogEntry& e : log) {
    EXPECT_EQ(e.document, "/orders/З-12.kfo370") << "the document's file, not its number";
    EXPECT_EQ(e.number, 7);
    EXPECT_GT(e.size, 0);
  }
}

TEST_F(ExportTest, XmlDocumentWithAttributesInOrder) {
  // Only the name, without the "/x" folder, goes into the FileName attribute; XmlExportText only
  // builds the text.
  params_.fileName = "/x/Z00420007.xml";
  params_.orderList = "A-1, A-2";
  params_.comment = "срочно";
  // B-2's 2.5 comes out as Number="3" and A-1's 2.4 as "2". The TBM text prints the same 2.5 as
  // "2".
  lines_[0].FNumber = 2.5f;
  lines_[1].FNumber = 2.4f;
  const std::string xml = XmlExportText(params_, lines_);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>", 0), 0u) << xml;
  EXPECT_NE(xml.find("<Order Type=\"XML Order File\" FileName=\"Z00420007.xml\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Property CustomerID=\"0042\" Customer=\"ООО «Окна»\" No=\"7\" OrderList=\"A-1, A-2\" "
                     "Comment=\"срочно\" Date=\"12.12.2026\" />"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<Item Article=\"PB2\" Article2=\"PB2-2\" Article3=\"PB2-3\" Name=\"Ножницы размер 2 (610-809 мм) левые\" "
                     "Number=\"3\" />"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<Item Article=\"A-1\" Article2=\"PA1-2\" Article3=\"A-1\""), std::string::npos)
      << "no ProdArticle, ProdArticle3: the identifier itself";
  EXPECT_NE(xml.find("Number=\"2\" />"), std::string::npos);
  // An empty list still yields the whole document, with a self-closed ItemList.
  EXPECT_NE(XmlExportText(params_, {}).find("<ItemList />"), std::string::npos);
}

// With a fresh store, TBM offers firm code "0000" and number 1, giving Z + firm code + the number
// in four digits. XML, with no firm code remembered, takes the tax number "7701" instead.
TEST(ExportParams, RememberedFieldsCountTheRequestUp) {
  test::TTempDir dir;
  test::TScriptedUi ui;
  TConfigStore store(dir / "registry.json");
  TkvfSetup setup;
  setup.Firm.Name = "ООО «Окна»";
  setup.Firm.INN = "7701";
  const TDateTime now = EncodeDate(2026, 12, 12);
  TExportParams tbm = LoadExportParams(TExportFormat::TBM, store, setup, "З-12", "/srv/Export", now);
  EXPECT_EQ(tbm.firmId, "0000");
  EXPECT_EQ(tbm.firmName, "ООО «Окна»");
  EXPECT_EQ(tbm.orderNo, 1);
  EXPECT_EQ(tbm.fileName, "/srv/Export/Z00000001.txt");
  EXPECT_EQ(LoadExportParams(TExportFormat::XML, store, setup, "З-12", "/srv/Export", now).fileName,
            "/srv/Export/Z77010001.xml")
      << "the tax number when no firm code is remembered";
  // Saving 41 makes the next TBM load offer 42, while Vorne keeps its own counter at 1.
  tbm.orderNo = 41;
  SaveExportParams(TExportFormat::TBM, store, tbm);
  EXPECT_EQ(LoadExportParams(TExportFormat::TBM, store, setup, "", "/e", now).orderNo, 42);
  EXPECT_EQ(LoadExportParams(TExportFormat::Vorne, store, setup, "", "/e", now).orderNo, 1) << "each format its own";
  // A number wider than four digits is written in full: "0000" and 12345 give Z000012345. A
  // two-character code gives the shorter ZAB0001.
  EXPECT_EQ(ExportFileName(TExportFormat::TBM, "/e", "0000", 12345), "/e/Z000012345.txt");
  EXPECT_EQ(ExportFileName(TExportFormat::Vorne, "/e", "AB", 1), "/e/ZAB0001.txt");
}

// A firm code becomes part of a file name: checked where it is typed.
TEST(ExportParams, FirmCodesAreCheckedForTheFileNameTheyBecomePartOf) {
  // Codes of up to 20 characters, Cyrillic codes and the empty code pass. A longer code is refused
  // with its length, a CR with its code 13, and / or : with the character named.
  struct TCase {
    std::string firmId;
    const char* problem;  // nullptr: accepted
  };
  const TCase cases[] = {
      {"0042", nullptr},
      {"ОКНА-1", nullptr},
      {std::string(20, '7'), nullptr},
      {"", nullptr},
      {std::string(300, '7'), "Шифр фирмы: не более 20 символов (введено 300)"},
      {"00\r\n42", "непечатаемый символ (код 13)"},
      {"A/B", "не может быть частью имени файла (символ /)"},
      {"A:B", "символ :"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.firmId);
    const auto problem = FirmIdProblem(c.firmId);
    if (!c.problem) {
      EXPECT_FALSE(problem) << *problem;
    } else {
      ASSERT_TRUE(problem);
      EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    }
  }
}

}  // namespace
}  // namespace kvf
