/*
 * Drives the kvf executable through its catalog subcommands (build, check, export, diff and
 * impact) and checks their exit codes and printed text. Each test works in temporary folders. CSV
 * catalog folders are copied from the fixtures or the demo data, edited, built into a database
 * folder, and then read by other commands. TCsvTable and NextYearsCatalog make an edited copy of
 * the demo catalog, which the diff and impact tests compare with the original. Throughout, exit 0
 * is success, 1 a failure of the data or files, and 2 a usage error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "storage/database.h"
#include "core/csv.h"

#include "support/run_kvf.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// A small fixture catalog folder of CSV files, used where a test needs only a few rows to edit.
const std::string kMini = std::string(KVF_SOURCE_DIR) + "/tests/catalog/fixtures/mini";

// A CSV table of a catalog folder, edited by column name and written back.
class TCsvTable {
 public:
  // Parses the whole file and keeps only each row's cells. rows_[0] is the header that Col
  // searches, so the file must have at least one line before Col or Row is used.
  explicit TCsvTable(std::filesystem::path file) : file_(std::move(file)) {
    for (TCsvRow& r : ParseCsv(test::Slurp(file_))) rows_.push_back(std::move(r.cells));
  }
  // Writes every row back when the table is destroyed, so an edit reaches the file only when the
  // table goes out of scope. Callers scope each table in braces so one file is written before the
  // next is opened. Binary mode applies no newline translation to what CsvLine returns.
  ~TCsvTable() {
    std::string text;
    for (const auto& r : rows_) text += CsvLine(r);
    std::ofstream(file_, std::ios::binary) << text;
  }
  // Index of the header cell equal to name, found by std::find. A name missing from the header
  // gives the header's size, one past the last column, for example 5 for a five-column header.
  size_t Col(const std::string& name) const {
    return static_cast<size_t>(std::find(rows_[0].begin(), rows_[0].end(), name) - rows_[0].begin());
  }
  // Returns the first row whose first cell equals first, and the header is searched too. It
  // returns nullptr when no row matches. The pointer is valid only until rows_ grows, which is why
  // callers copy the row before pushing a new one.
  std::vector<std::string>* Row(const std::string& first) {
    for (auto& r : rows_)
      if (r[0] == first) return &r;
    return nullptr;
  }
  // Direct access for adding or erasing whole rows, which Row and Col do not offer.
  std::vector<std::vector<std::string>>& Rows() { return rows_; }

 private:
  std::filesystem::path file_;
  // One vector of cells per line, in file order. The destructor writes them back in this order.
  std::vector<std::vector<std::string>> rows_;
};

// The demo catalog as CSV with the fittings maker's changes: a price, a new
// article, the astragal's complect withdrawn, an article's size range narrowed.
void NextYearsCatalog(const std::filesystem::path& csv) {
  // Works on a copy, so the demo catalog under the source tree stays as it is for the tests that
  // build from it.
  std::filesystem::copy(KVF_SOURCE_DIR "/data/catalog", csv);
  {
    // Sets KV-HW-WH's Price to 5.39. The row is then copied, after the price change, and appended
    // as KV-HW-NEW, so the new article carries the new price as well. Catalog.csv is written when
    // this block closes.
    TCsvTable catalog(csv / "Catalog.csv");
    (*catalog.Row("KV-HW-WH"))[catalog.Col("Price")] = "5.39";
    std::vector<std::string> added = *catalog.Row("KV-HW-WH");
    added[0] = "KV-HW-NEW";
    catalog.Rows().push_back(added);
  }
  {
    TCsvTable sets(csv / "FrnComp.csv");
    auto& rows = sets.Rows();
    // Drops the FrnComp.csv row of set ST-P-R. The diff test expects it reported as removed, and
    // the impact test expects the demo position that uses it to fail.
    rows.erase(std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r[0] == "ST-P-R"; }));
  }
  // Narrows E-GEAR's FFHMax to 60, from 62 as the diff test shows. This table is written when the
  // function returns.
  TCsvTable articles(csv / "FrnArt.csv");
  (*articles.Row("E-GEAR"))[articles.Col("FFHMax")] = "60";
}

TEST(KvfCatalog, BuildPrintsRowCountsAndCheckFindsNothingInAGoodCatalog) {
  test::TTempDir out;
  // catalog build SRC DST turns the CSV folder into a database folder and prints a row count per
  // table.
  const auto build = test::RunKvf({"catalog", "build", kMini, out.str()});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  // The Catalog.DB line shows the mini fixture's 3 rows after padding to a fixed column, so the
  // spacing is part of what is checked.
  EXPECT_NE(build.out.find("Catalog.DB            3"), std::string::npos) << build.out;
  // A sound catalog makes check print nothing at all, not even a heading.
  const auto check = test::RunKvf({"catalog", "check", out.str()});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out, "");
}

TEST(KvfCatalog, BadInputFailsWithTheProblemAndCheckExitsOneOnBrokenReferences) {
  test::TTempDir in, out, csv;
  std::filesystem::copy(kMini, in.path());
  { std::ofstream(in / "FrnArt.csv") << "ID,CatalogID,Key\r\nE-DRIVE,NOPE,1\r\n"; }
  // Build accepts an article whose CatalogID names no catalog row. The broken reference is left
  // for check, which exits 1 and quotes the unknown value.
  ASSERT_EQ(test::RunKvf({"catalog", "build", in.str(), out.str()}).exitCode, 0);
  const auto check = test::RunKvf({"catalog", "check", out.str()});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("'NOPE'"), std::string::npos);
  // Export does not refuse a catalog with broken references and still writes its CSV files.
  const auto exported = test::RunKvf({"catalog", "export", out.str(), csv.str()});
  EXPECT_EQ(exported.exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(csv / "FrnArt.csv"));

  { std::ofstream(in / "FrnArt.csv") << "ID,CatalogID,Key\r\nE-DRIVE,NOPE,x\r\n"; }
  const auto bad = test::RunKvf({"catalog", "build", in.str(), (out / "new").string()});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("FrnArt.csv:2: поле Key: 'x' не является целым числом"), std::string::npos) << bad.err;
  // The failed build leaves no kvfcatalog.sqlite in the target folder.
  EXPECT_FALSE(std::filesystem::exists(out / "new" / "kvfcatalog.sqlite"));
  // Build without a target folder is a usage error (2). Check of a folder that does not exist is a
  // data failure (1).
  EXPECT_EQ(test::RunKvf({"catalog", "build", in.str()}).exitCode, 2);
  EXPECT_EQ(test::RunKvf({"catalog", "check", (out / "missing").string()}).exitCode, 1);
}

// A damaged catalog is found by check and refused by every command that reads
// it, each naming the catalog and what is wrong; none exits 0.
TEST(KvfCatalog, DamageIsFoundByCheckAndFailsTheCommandsThatReadTheCatalog) {
  test::TTempDir good;
  // One good database, plus an order calculated with it, so that order materials also has
  // something to read from each damaged catalog.
  ASSERT_EQ(test::RunKvf({"catalog", "build", KVF_SOURCE_DIR "/data/catalog", good.str()}).exitCode, 0);
  const std::string order = (good / "o.kfo370").string();
  ASSERT_EQ(test::RunKvf({"calc", KVF_SOURCE_DIR "/data/requests/window.json", "--catalog", good.str(), "--out", order})
                .exitCode,
            0);
  // One kind of damage: a label for the trace, how to apply it to the database file, and the text
  // check must print.
  struct TCase {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
    const char* found;  // in check's output
    bool commandsFail = true;  // a zeroed page fails only the commands that read it
  };
  // Each case damages the file in a different way: a dropped column, a dropped table, zeroed bytes
  // inside the file, and the whole file replaced by 8192 bytes that are not a database.
  const TCase cases[] = {
      {"a column gone", [](const std::filesystem::path& f) { TDatabase(f, false).Exec("ALTER TABLE Catalog DROP COLUMN Price"); },
       "Catalog.DB: нет поля Price"},
      {"a table gone", [](const std::filesystem::path& f) { TDatabase(f, false).Exec("DROP TABLE FrnSet"); },
       "FrnSet.DB: таблицы нет в каталоге"},
      {"a page zeroed",
       [](const std::filesystem::path& f) {
         // Overwrites, in place, the 4096 bytes that start at offset 12288 with zeros, leaving the
         // file's length and all other bytes as built.
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekp(4096 * 3);
         const std::string zeros(4096, '\0');
         io.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
       },
       "поврежден", false},
      {"not a database", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::trunc) << std::string(8192, 'x'); },
       "поврежден"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TTempDir dir;
    // Each case damages its own copy, so no case's damage reaches the next.
    std::filesystem::copy_file(good / "kvfcatalog.sqlite", dir / "kvfcatalog.sqlite");
    c.damage(dir / "kvfcatalog.sqlite");
    const auto check = test::RunKvf({"catalog", "check", dir.str()});
    EXPECT_EQ(check.exitCode, 1);
    // The message may come on either stream, so both streams are searched.
    EXPECT_NE((check.out + check.err).find(c.found), std::string::npos) << check.out << check.err;
    // For the zeroed page only check is asserted, because calc and order materials may never read
    // that page.
    if (!c.commandsFail) continue;
    // Both commands that open the catalog: a fresh calculation, and the materials of the order
    // built from the good catalog.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"calc", KVF_SOURCE_DIR "/data/requests/window.json", "--catalog", dir.str()},
          std::vector<std::string>{"order", "materials", order, "--catalog", dir.str()}}) {
      SCOPED_TRACE(command[0]);
      const auto r = test::RunKvf(command);
      EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
      // The error must be in the program's own words. Raw SQLite texts such as "no such table" or
      // "database disk image is malformed" must not reach the user.
      EXPECT_EQ(r.err.find("no such"), std::string::npos) << "no English of SQLite alone: " << r.err;
      EXPECT_EQ(r.err.find("malformed"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

TEST(KvfCatalog, DiffNamesWhatTheNewCatalogAddsRemovesAndChanges) {
  test::TTempDir dir;
  // Two databases: the demo catalog as it is, and as NextYearsCatalog edits it.
  NextYearsCatalog(dir / "csv");
  ASSERT_EQ(test::RunKvf({"catalog", "build", KVF_SOURCE_DIR "/data/catalog", (dir / "old").string()}).exitCode, 0);
  ASSERT_EQ(test::RunKvf({"catalog", "build", (dir / "csv").string(), (dir / "new").string()}).exitCode, 0);
  const auto diff = test::RunKvf({"catalog", "diff", (dir / "old").string(), (dir / "new").string()});
  ASSERT_EQ(diff.exitCode, 0) << diff.err;
  // Each change is one tab-separated line: table, object and kind of change, then for a change the
  // field with before -> after. E-GEAR's object is its element and its article joined by " / ".
  for (const char* line : {"Catalog.DB\tKV-HW-WH\tизменен\tPrice: 4.9 -> 5.39\n", "Catalog.DB\tKV-HW-NEW\tдобавлен\n",
                           "FrnComp.DB\tST-P-R\tудален\n",
                           "FrnArt.DB\tE-GEAR / KV-G043062-177-15\tизменен\tFFHMax: 62 -> 60\n"})
    EXPECT_NE(diff.out.find(line), std::string::npos) << line << diff.out;
  // Exactly four newlines, so the four edits are the whole output and nothing else is reported.
  EXPECT_EQ(std::count(diff.out.begin(), diff.out.end(), '\n'), 4) << diff.out;
  const auto csv = test::RunKvf({"catalog", "diff", (dir / "old").string(), (dir / "new").string(), "--csv"});
  // With --csv the header sits at offset 0, lines end in CRLF, and field, before and after are
  // separate columns.
  EXPECT_EQ(csv.out.rfind("Table,Object,Change,Field,Before,After\r\n", 0), 0u) << csv.out;
  EXPECT_NE(csv.out.find("Catalog.DB,KV-HW-WH,изменен,Price,4.9,5.39\r\n"), std::string::npos) << csv.out;
  // A catalog compared with itself prints nothing and still exits 0. A missing folder exits 1.
  const auto same = test::RunKvf({"catalog", "diff", (dir / "old").string(), (dir / "old").string()});
  EXPECT_EQ(same.exitCode, 0);
  EXPECT_EQ(same.out, "");
  EXPECT_EQ(test::RunKvf({"catalog", "diff", (dir / "old").string(), (dir / "missing").string()}).exitCode, 1);
}

// The firm's orders against next year's catalog, in memory: what changes,
// what no longer calculates, and nothing written.
TEST(KvfCatalog, ImpactRecalculatesEveryOrderAgainstTheNewCatalogAndWritesNothing) {
  test::TTempDir dir;
  NextYearsCatalog(dir / "csv");
  // demo is the current catalog and next the edited one. Both orders are calculated against demo.
  const std::string demo = (dir / "demo").string(), next = (dir / "next").string();
  ASSERT_EQ(test::RunKvf({"catalog", "build", KVF_SOURCE_DIR "/data/catalog", demo}).exitCode, 0);
  ASSERT_EQ(test::RunKvf({"catalog", "build", (dir / "csv").string(), next}).exitCode, 0);
  std::filesystem::create_directories(dir / "orders");
  for (const char* request : {"demo_order", "door"})
    ASSERT_EQ(test::RunKvf({"calc", std::string(KVF_SOURCE_DIR "/data/requests/") + request + ".json", "--catalog", demo,
                            "--out", (dir / "orders" / (std::string(request) + ".kfo370")).string()})
                  .exitCode,
              0);
  // The order file's bytes before impact, kept to show at the end that impact writes nothing.
  const std::string before = test::Slurp(dir / "orders" / "demo_order.kfo370");

  // Against the catalog the orders were made with, every order is unchanged and there is no
  // difference.
  const auto same = test::RunKvf({"catalog", "impact", demo, "--orders", (dir / "orders").string()});
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, "Заказов: 2, без изменений: 2, изменятся: 0, с ошибками: 0; разница: нет\n");

  // --json gives a summary plus one entry per order that changes or fails. Here that is only
  // demo_order, with position 001 changed and the next position failing.
  const auto r = test::RunKvf({"catalog", "impact", next, "--orders", (dir / "orders").string(), "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json out = nlohmann::json::parse(r.out);
  EXPECT_EQ(out["summary"]["orders"], 2);
  EXPECT_EQ(out["summary"]["unchanged"], 1) << "the door has neither the window handle nor the complect withdrawn";
  EXPECT_EQ(out["summary"]["failing"], 1);
  ASSERT_EQ(out["orders"].size(), 1u);
  const nlohmann::json& positions = out["orders"][0]["positions"];
  ASSERT_EQ(positions.size(), 2u) << "the door changes in nothing";
  EXPECT_EQ(positions[0]["FPosNo"], "001");
  // Only the handle line changes, with the same number. Its cost goes from 542.8220 to 597.1042,
  // which is 54.2822 more, the factor 5.39 / 4.9 = 1.1.
  EXPECT_EQ(positions[0]["lines"], (nlohmann::json{{{"FArticle", "KV-HW-WH"}, {"numberBefore", 1}, {"numberAfter", 1},
                                                     {"costBefore", "542.8220"}, {"costAfter", "597.1042"}}}))
      << "the handle at the new price, nothing else";
  // The failing position's error names the withdrawn set in brackets.
  EXPECT_NE(positions[1]["error"].get<std::string>().find("[ST-P-R]"), std::string::npos) << positions[1];
  // The difference is keyed by currency name and given as a four-decimal string, not as a number.
  EXPECT_EQ(out["summary"]["difference"]["RUB"], "108.5644") << "2 windows x 54.2822; the failing one counts nothing";
  EXPECT_EQ(test::Slurp(dir / "orders" / "demo_order.kfo370"), before) << "nothing written";
  // --config x on impact is a usage error, exit 2.
  EXPECT_EQ(test::RunKvf({"catalog", "impact", next, "--orders", (dir / "orders").string(), "--config", "x"}).exitCode, 2);
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

// What a catalog leaves out or says twice, one small catalog per kind: the
// drive's articles by sash width (centimetres in the catalog, millimetres in the words).
TEST(KvfCatalog, CheckWarnsOfSizeGapsOverlapsAndUnusedElements) {
  // One small catalog per case: the FrnArt.csv rows for E-DRIVE, an optional FrnItem.csv row, and
  // the exact warnings check must print.
  struct TCase {
    const char* what;
    const char* articles;  // FrnArt.csv rows after the header
    const char* extraItem;  // a further FrnItem.csv row
    std::vector<std::string> warnings;
  };
  // Sizes are in centimetres, and a row covers min×10 to max×10+9 mm. So 40–60 covers 400–609 and
  // 65–80 covers 650–809, leaving a gap at 610–649; 40–60 and 55–80 share 550–609. With the
  // colourless FA-200 from 61, colour WH is covered from 400 to 809. The one warning is for any
  // other colour, which finds nothing below 610.
  const TCase cases[] = {
      {"covered once", "E-DRIVE,FA-100,1,40,80,WH\r\n", "", {}},
      {"a gap", "E-DRIVE,FA-100,1,40,60,WH\r\nE-DRIVE,FA-101,2,65,80,WH\r\n", "",
       {"FrnSet.DB: комплект K-TT, элемент E-DRIVE (ширина по фальцу): нет артикула для 610–649 мм [цвет WH]"}},
      {"an overlap", "E-DRIVE,FA-100,1,40,60,WH\r\nE-DRIVE,FA-101,2,55,80,WH\r\n", "",
       {"FrnArt.DB: элемент E-DRIVE (ширина по фальцу): для 550–609 мм подходят два артикула, FA-100 и FA-101 [цвет WH]"}},
      {"the colourless rows fill the colour's gap", "E-DRIVE,FA-100,1,40,60,WH\r\nE-DRIVE,FA-200,2,61,80,\r\n", "",
       {"FrnSet.DB: комплект K-TT, элемент E-DRIVE (ширина по фальцу): нет артикула для 400–609 мм [цвет любой]"}},
      {"an element nobody uses", "E-DRIVE,FA-100,1,40,80,WH\r\n", "E-LOST,Потерянный,0\r\n",
       {"FrnItem.DB: элемент E-LOST не используется ни одним комплектом"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TTempDir in, out;
    // Every case rewrites FrnArt.csv whole: the header, the case's rows, and an E-HINGE row with
    // no sizes or colour.
    std::filesystem::copy(kMini, in.path());
    { std::ofstream(in / "FrnArt.csv") << "ID,CatalogID,Key,FFBMin,FFBMax,Color\r\n" << c.articles << "E-HINGE,FA-300,,,,\r\n"; }
    { std::ofstream(in / "FrnItem.csv", std::ios::app) << c.extraItem; }
    { std::ofstream(in / "Catalog.csv", std::ios::app) << "FA-101,1,Привод длинный,шт,13.5,2,1,PA-101,1\r\n"; }
    // Built from the rewritten FrnArt.csv, the case's extra FrnItem.csv row, and Catalog.csv with
    // an FA-101 row appended so that FA-101 exists as an article.
    ASSERT_EQ(test::RunKvf({"catalog", "build", in.str(), out.str()}).exitCode, 0);
    const auto check = test::RunKvf({"catalog", "check", out.str()});
    EXPECT_EQ(check.exitCode, 0) << "warnings do not fail the check";
    std::string expected;
    // Each warning is one line with the Russian "warning" prefix, and check prints nothing else.
    for (const std::string& w : c.warnings) expected += "Предупреждение: " + w + "\n";
    EXPECT_EQ(check.out, expected);
    // --strict turns any warning into exit 1, and a clean catalog still exits 0.
    EXPECT_EQ(test::RunKvf({"catalog", "check", out.str(), "--strict"}).exitCode, c.warnings.empty() ? 0 : 1);
  }
}

}  // namespace
}  // namespace kvf
