// kvf registry end to end: orders saved with kvf calc --save, then listed,
// opened, deleted with and without their files, archived and cleared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_kvf.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

class KvfRegistry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalog_ = new test::TTempDir();
    ASSERT_EQ(test::RunKvf({"catalog", "build", KVF_SOURCE_DIR "/data/catalog", catalog_->str()}).exitCode, 0);
  }
  static void TearDownTestSuite() {
    delete catalog_;
    catalog_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(Kvf({"config", "add", "T", "--catalog", catalog_->str(), "--server", Server().string(), "--report",
                   (dir_ / "reports").string()})
                  .exitCode,
              0);
  }
  test::TRunResult Kvf(std::vector<std::string> args) { return test::RunKvf(args, {{"XDG_CONFIG_HOME", dir_.str()}}); }
  fs::path Server() const { return dir_ / "server"; }
  fs::path Orders() const { return Server() / "Orders"; }
  // An order saved and registered under the number.
  void Save(const std::string& no, const std::string& customer) {
    json request = json::parse(std::ifstream(KVF_SOURCE_DIR "/data/requests/window.json"));
    request["order"]["FOrderNo"] = no;
    request["order"]["FCustomer"] = customer;
    std::ofstream(dir_ / "r.json") << request.dump();
    const auto r = Kvf({"calc", (dir_ / "r.json").string(), "--save", "--config", "T"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  static test::TTempDir* catalog_;
  test::TTempDir dir_;
};

test::TTempDir* KvfRegistry::catalog_ = nullptr;

TEST_F(KvfRegistry, ListOpenDeleteArchiveAndClear) {
  Save("B-2", "Сидоров");
  Save("A-1", "Петров");
  Save("C-3", "Архипов");
  const auto list = Kvf({"registry", "list", "--sort", "customer"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out.substr(0, 4), "C-3\t");
  EXPECT_NE(list.out.find("\tПетров\t"), std::string::npos);
  const json rows = json::parse(Kvf({"registry", "list", "--json"}).out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["No"], "A-1");
  EXPECT_EQ(rows[0]["OrderFile"], "%A-1.kfo370") << "relative to the orders folder, its case kept";

  const auto open = Kvf({"registry", "open", "a-1"});
  EXPECT_EQ(open.out, (Orders() / "A-1.kfo370").string() + "\n");

  EXPECT_EQ(Kvf({"registry", "delete", "A-1", "--keep-files"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(Orders() / "A-1.kfo370"));
  const auto moved = Kvf({"registry", "delete", "B-2", "--move-files"});
  EXPECT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_TRUE(fs::exists(Server() / "Recycled" / "B-2_kfo370.kfo"));
  EXPECT_NE(moved.err.find("Recycled/B-2_kfo370.kfo"), std::string::npos) << "the new path is named";
  EXPECT_EQ(Kvf({"registry", "archive", "C-3", "NOPE"}).exitCode, 1) << "a number not in the registry";
  EXPECT_TRUE(fs::exists(Server() / "Archive" / "C-3_kfo370.kfo")) << "the others still done";
  EXPECT_EQ(Kvf({"registry", "list"}).out, "");

  EXPECT_EQ(Kvf({"registry", "add", (Orders() / "A-1.kfo370").string()}).exitCode, 0);
  EXPECT_EQ(Kvf({"registry", "add", (Orders() / "A-1.kfo370").string()}).exitCode, 1) << "already registered";
  EXPECT_EQ(Kvf({"registry", "clear"}).exitCode, 0);
  EXPECT_EQ(Kvf({"registry", "list"}).out, "");
  EXPECT_TRUE(fs::exists(Orders() / "A-1.kfo370"));
  EXPECT_EQ(Kvf({"registry", "list", "--catalog", catalog_->str()}).exitCode, 2);
}

TEST_F(KvfRegistry, SelectionAddGathersOrdersOnceEach) {
  Save("A-1", "Петров");
  Save("B-2", "Сидоров");
  const std::string selection = (dir_ / "week.kfs370").string();
  const auto first = Kvf({"selection", "add", selection, (Orders() / "A-1.kfo370").string(),
                          (Orders() / "B-2.kfo370").string(), "--number", "Н-50", "--name", "Неделя 50"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  json dump = json::parse(Kvf({"selection", "dump", selection, "--config", "T"}).out);
  EXPECT_EQ(dump["FSelectionNo"], "Н-50");
  ASSERT_EQ(dump["Items"].size(), 2u);
  EXPECT_EQ(dump["Items"][0]["FOrderFile"], "%A-1.kfo370");

  const auto again = Kvf({"selection", "add", selection, (Orders() / "A-1.kfo370").string(),
                          (dir_ / "missing.kfo370").string()});
  EXPECT_EQ(again.exitCode, 1) << "a file that does not load";
  dump = json::parse(Kvf({"selection", "dump", selection, "--config", "T"}).out);
  EXPECT_EQ(dump["Items"].size(), 2u) << "the same order adds no new items";
  EXPECT_EQ(dump["FSelectionNo"], "Н-50") << "kept";
}

TEST_F(KvfRegistry, ExportWritesTheRequestCountsUpAndLogsIt) {
  Save("A-1", "Петров");
  const std::string order = (Orders() / "A-1.kfo370").string();
  const auto first = Kvf({"export", "vorne", order, "--firm-id", "0042"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, (Server() / "Export" / "Z00420001.txt").string() + "\n");
  const auto second = Kvf({"export", "vorne", order});
  EXPECT_EQ(second.out, (Server() / "Export" / "Z00420002.txt").string() + "\n") << "remembered and counted up";
  EXPECT_EQ(Kvf({"export", "vorne", order, "--number", "2"}).exitCode, 1) << "an existing file needs --force";
  EXPECT_EQ(Kvf({"export", "vorne", order, "--number", "2", "--force"}).exitCode, 0);
  const auto xml = Kvf({"export", "xml", order, "--no-upload", "--firm-id", "7701"});
  ASSERT_EQ(xml.exitCode, 0) << xml.err;
  EXPECT_NE(xml.out.find("Z77010001.xml"), std::string::npos);
  EXPECT_EQ(Kvf({"export", "tbm", order, "--firm-id", "A/B"}).exitCode, 1) << "no file name with a slash";

  const json log = json::parse(Kvf({"export", "log", "--json"}).out);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0]["format"], "xml") << "newest first";
  EXPECT_EQ(log[0]["uploads"], json::array());
  EXPECT_EQ(log[3]["number"], 1);
  EXPECT_EQ(log[3]["document"], order);
  EXPECT_EQ(log[3]["sha256"].get<std::string>().size(), 64u);
  EXPECT_GT(log[3]["size"].get<int>(), 0);
}

}  // namespace
}  // namespace kvf
