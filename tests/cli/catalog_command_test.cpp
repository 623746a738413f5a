#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "catalog/database.h"

#include "support/run_kvf.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

const std::string kMini = std::string(KVF_SOURCE_DIR) + "/tests/catalog/fixtures/mini";

TEST(KvfCatalog, BuildPrintsRowCountsAndCheckFindsNothingInAGoodCatalog) {
  test::TTempDir out;
  const auto build = test::RunKvf({"catalog", "build", kMini, out.str()});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  EXPECT_NE(build.out.find("Catalog.DB            3"), std::string::npos) << build.out;
  const auto check = test::RunKvf({"catalog", "check", out.str()});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out, "");
}

TEST(KvfCatalog, BadInputFailsWithTheProblemAndCheckExitsOneOnBrokenReferences) {
  test::TTempDir in, out, csv;
  std::filesystem::copy(kMini, in.path());
  { std::ofstream(in / "FrnArt.csv") << "ID,CatalogID,Key\r\nE-DRIVE,NOPE,1\r\n"; }
  ASSERT_EQ(test::RunKvf({"catalog", "build", in.str(), out.str()}).exitCode, 0);
  const auto check = test::RunKvf({"catalog", "check", out.str()});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("'NOPE'"), std::string::npos);
  const auto exported = test::RunKvf({"catalog", "export", out.str(), csv.str()});
  EXPECT_EQ(exported.exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(csv / "FrnArt.csv"));

  { std::ofstream(in / "FrnArt.csv") << "ID,CatalogID,Key\r\nE-DRIVE,NOPE,x\r\n"; }
  const auto bad = test::RunKvf({"catalog", "build", in.str(), (out / "new").string()});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("FrnArt.csv:2: поле Key: 'x' не является целым числом"), std::string::npos) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(out / "new" / "kvfcatalog.sqlite"));
  EXPECT_EQ(test::RunKvf({"catalog", "build", in.str()}).exitCode, 2);
  EXPECT_EQ(test::RunKvf({"catalog", "check", (out / "missing").string()}).exitCode, 1);
}

// A damaged catalog is found by check and refused by every command that reads
// it, each naming the catalog and what is wrong; none exits 0.
TEST(KvfCatalog, DamageIsFoundByCheckAndFailsTheCommandsThatReadTheCatalog) {
  test::TTempDir good;
  ASSERT_EQ(test::RunKvf({"catalog", "build", KVF_SOURCE_DIR "/data/catalog", good.str()}).exitCode, 0);
  const std::string order = (good / "o.kfo370").string();
  ASSERT_EQ(test::RunKvf({"calc", KVF_SOURCE_DIR "/data/requests/window.json", "--catalog", good.str(), "--out", order})
                .exitCode,
            0);
  struct TCase {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
    const char* found;  // in check's output
    bool commandsFail = true;  // a zeroed page fails only the commands that read it
  };
  const TCase cases[] = {
      {"a column gone", [](const std::filesystem::path& f) { TDatabase(f, false).Exec("ALTER TABLE Catalog DROP COLUMN Price"); },
       "Catalog.DB: нет поля Price"},
      {"a table gone", [](const std::filesystem::path& f) { TDatabase(f, false).Exec("DROP TABLE FrnSet"); },
       "FrnSet.DB: таблицы нет в каталоге"},
      {"a page zeroed",
       [](const std::filesystem::path& f) {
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
    std::filesystem::copy_file(good / "kvfcatalog.sqlite", dir / "kvfcatalog.sqlite");
    c.damage(dir / "kvfcatalog.sqlite");
    const auto check = test::RunKvf({"catalog", "check", dir.str()});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE((check.out + check.err).find(c.found), std::string::npos) << check.out << check.err;
    if (!c.commandsFail) continue;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"calc", KVF_SOURCE_DIR "/data/requests/window.json", "--catalog", dir.str()},
          std::vector<std::string>{"order", "materials", order, "--catalog", dir.str()}}) {
      SCOPED_TRACE(command[0]);
      const auto r = test::RunKvf(command);
      EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
      EXPECT_EQ(r.err.find("no such"), std::string::npos) << "no English of SQLite alone: " << r.err;
      EXPECT_EQ(r.err.find("malformed"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace kvf
