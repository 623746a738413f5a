// kvf registry end to end: orders saved with kvf calc --save, then listed,
// opened, deleted with and without their files, archived and cleared; and
// several kvf writers on one registry at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "support/pg_server.h"
#include "support/run_kvf.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Every case runs on both registries: the SQLite file of the server folder and
// a PostgreSQL server (a schema of the test run's server).
class KvfRegistry : public ::testing::TestWithParam<std::string> {
 protected:
  // The catalog is built once for the whole suite, and both parameters share it. Every test gets
  // its own dir_, so configurations, server folders and reports stay apart.
  static void SetUpTestSuite() {
    catalog_ = new test::TTempDir();
    ASSERT_EQ(test::RunKvf({"catalog", "build", KVF_SOURCE_DIR "/data/catalog", catalog_->str()}).exitCode, 0);
  }
  static void TearDownTestSuite() {
    delete catalog_;
    catalog_ = nullptr;
  }
  // The postgresql case passes KVF_REQUIRE_TEST_PG and then takes a fresh schema for each test.
  // Because of that, rows never carry over from one test to the next.
  void SetUp() override {
    if (OnServer()) {
      KVF_REQUIRE_TEST_PG();
      schema_ = std::make_unique<test::TTestPgSchema>();
    }
    AddConfig(OnServer() ? schema_->Uri() : "");
  }
  bool OnServer() const { return GetParam() == "postgresql"; }
  // The configuration T on the server folder, its registry at `registry` ("": the folder's file).
  void AddConfig(const std::string& registry) {
    // --force lets AddConfig run again on the same name T, so a test can point T at another
    // registry halfway through.
    std::vector<std::string> args{"config", "add", "T", "--catalog", catalog_->str(), "--server",
                                  Server().string(), "--report", (dir_ / "reports").string(), "--force"};
    // Without --registry the configuration falls back to the server folder's file.
    // ReferencesDoNotDependOnTheCurrentFolder and the migrate test rely on this.
    if (!registry.empty()) args.insert(args.end(), {"--registry", registry});
    const auto r = Kvf(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Every kvf run sees XDG_CONFIG_HOME set to the test's temp dir. Configuration T added in SetUp
  // is therefore the one later runs find, including runs that give no --config.
  test::TRunResult Kvf(std::vector<std::string> args) { return test::RunKvf(args, {{"XDG_CONFIG_HOME", dir_.str()}}); }
  fs::path Server() const { return dir_ / "server"; }
  fs::path Orders() const { return Server() / "Orders"; }
  // A request file for the number and customer (several writers may ask at once).
  std::string Request(const std::string& no, const std::string& customer) {
    // Each request starts from the same window.json, and only the number and customer change
    // between saves.
    json request = json::parse(std::ifstream(KVF_SOURCE_DIR "/data/requests/window.json"));
    request["order"]["FOrderNo"] = no;
    request["order"]["FCustomer"] = customer;
    // requests_ is atomic, so writer threads that call this at once still get distinct names
    // r0.json, r1.json and so on, and never overwrite each other's request.
    const fs::path file = dir_ / ("r" + std::to_string(requests_++) + ".json");
    std::ofstream(file) << request.dump();
    return file.string();
  }
  test::TRunResult SaveRun(const std::string& no, const std::string& customer, bool force = false) {
    std::vector<std::string> args{"calc", Request(no, customer), "--save", "--config", "T"};
    if (force) args.push_back("--force");
    return Kvf(args);
  }
  // An order saved and registered under the number.
  void Save(const std::string& no, const std::string& customer) {
    const auto r = SaveRun(no, customer);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  json Rows() {
    // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT. A failed
    // run still shows up, and the parse below then throws on the bad output.
    const auto r = Kvf({"registry", "list", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out);
  }
  // The order files in the orders folder.
  std::set<std::string> OrderFiles() {
    // Only the .kfo370 files are counted, so other files in the orders folder do not change the
    // count.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Orders()))
      if (e.path().extension() == ".kfo370") names.insert(e.path().filename().string());
    return names;
  }
  // Each row names an existing file that holds the row's number and customer.
  void ExpectRowsDescribeTheirFiles(const json& rows) {
    for (const json& row : rows) {
      const std::string ref = row["OrderFile"];
      // A stored reference is '%' followed by a path relative to the orders folder. For example,
      // "%A-1.kfo370" resolves to Orders()/A-1.kfo370.
      ASSERT_EQ(ref.front(), '%') << ref;
      // The file itself is read back with order dump, so the check compares the registry row
      // against what the file really holds.
      const auto dump = Kvf({"order", "dump", (Orders() / ref.substr(1)).string()});
      ASSERT_EQ(dump.exitCode, 0) << dump.err;
      const json order = json::parse(dump.out);
      EXPECT_EQ(order["FOrderNo"], row["No"]);
      EXPECT_EQ(order["FCustomer"], row["Customer"]) << "the row describes the order in its file";
    }
  }
  static test::TTempDir* catalog_;
  test::TTempDir dir_;
  std::unique_ptr<test::TTestPgSchema> schema_;
  std::atomic<int> requests_{0};
};

test::TTempDir* KvfRegistry::catalog_ = nullptr;

// The name generator makes each test appear twice, with suffixes /sqlite and /postgresql.
INSTANTIATE_TEST_SUITE_P(Registries, KvfRegistry, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST_P(KvfRegistry, ListOpenDeleteArchiveAndClear) {
  // Saved out of number order on purpose, so the sorting checks below mean something.
  Save("B-2", "Сидоров");
  Save("A-1", "Петров");
  Save("C-3", "Архипов");
  // Sorted by customer, Архипов comes first, so the tab-separated text output starts with its
  // number C-3.
  const auto list = Kvf({"registry", "list", "--sort", "customer"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out.substr(0, 4), "C-3\t");
  EXPECT_NE(list.out.find("\tПетров\t"), std::string::npos);
  // The JSON listing comes in number order here, with A-1 first, even though A-1 was saved second.
  const json rows = json::parse(Kvf({"registry", "list", "--json"}).out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["No"], "A-1");
  EXPECT_EQ(rows[0]["OrderFile"], "%A-1.kfo370") << "relative to the orders folder, its case kept";

  // The number is given in lower case and still finds A-1. The printed path keeps the case of the
  // file on disk.
  const auto open = Kvf({"registry", "open", "a-1"});
  EXPECT_EQ(open.out, (Orders() / "A-1.kfo370").string() + "\n");

  // --keep-files removes only the row and leaves the order file in place.
  EXPECT_EQ(Kvf({"registry", "delete", "A-1", "--keep-files"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(Orders() / "A-1.kfo370"));
  // --move-files renames A-1.kfo370-style files into Recycled as <number>_kfo370.kfo and reports
  // the new path on stderr.
  const auto moved = Kvf({"registry", "delete", "B-2", "--move-files"});
  EXPECT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_TRUE(fs::exists(Server() / "Recycled" / "B-2_kfo370.kfo"));
  EXPECT_NE(moved.err.find("Recycled/B-2_kfo370.kfo"), std::string::npos) << "the new path is named";
  // One unknown number makes the whole run exit 1, but C-3 is still archived first.
  EXPECT_EQ(Kvf({"registry", "archive", "C-3", "NOPE"}).exitCode, 1) << "a number not in the registry";
  EXPECT_TRUE(fs::exists(Server() / "Archive" / "C-3_kfo370.kfo")) << "the others still done";
  // All three rows are gone by now: one kept, one moved, one archived.
  EXPECT_EQ(Kvf({"registry", "list"}).out, "");

  // The kept file A-1.kfo370 can be registered again from its path. A second add of the same file
  // is refused.
  EXPECT_EQ(Kvf({"registry", "add", (Orders() / "A-1.kfo370").string()}).exitCode, 0);
  EXPECT_EQ(Kvf({"registry", "add", (Orders() / "A-1.kfo370").string()}).exitCode, 1) << "already registered";
  // clear empties the registry but leaves order files alone, as the next check shows.
  EXPECT_EQ(Kvf({"registry", "clear"}).exitCode, 0);
  EXPECT_EQ(Kvf({"registry", "list"}).out, "");
  EXPECT_TRUE(fs::exists(Orders() / "A-1.kfo370"));
  EXPECT_EQ(Kvf({"registry", "list", "--catalog", catalog_->str()}).exitCode, 2);
}

TEST_P(KvfRegistry, SelectionAddGathersOrdersOnceEach) {
  Save("A-1", "Петров");
  Save("B-2", "Сидоров");
  const std::string selection = (dir_ / "week.kfs370").string();
  // Both orders go into a new selection file in one run, which also sets its number and name.
  const auto first = Kvf({"selection", "add", selection, (Orders() / "A-1.kfo370").string(),
                          (Orders() / "B-2.kfo370").string(), "--number", "Н-50", "--name", "Неделя 50"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  json dump = json::parse(Kvf({"selection", "dump", selection, "--config", "T"}).out);
  EXPECT_EQ(dump["FSelectionNo"], "Н-50");
  ASSERT_EQ(dump["Items"].size(), 2u);
  EXPECT_EQ(dump["Items"][0]["FOrderFile"], "%A-1.kfo370");

  // One already present order plus one file that does not exist. The run exits 1, and the existing
  // order is not added twice.
  const auto again = Kvf({"selection", "add", selection, (Orders() / "A-1.kfo370").string(),
                          (dir_ / "missing.kfo370").string()});
  EXPECT_EQ(again.exitCode, 1) << "a file that does not load";
  dump = json::parse(Kvf({"selection", "dump", selection, "--config", "T"}).out);
  EXPECT_EQ(dump["Items"].size(), 2u) << "the same order adds no new items";
  // No --number is given this time, so the number set by the first run stays.
  EXPECT_EQ(dump["FSelectionNo"], "Н-50") << "kept";
}

TEST_P(KvfRegistry, ExportWritesTheRequestCountsUpAndLogsIt) {
  Save("A-1", "Петров");
  const std::string order = (Orders() / "A-1.kfo370").string();
  // The file name is Z + firm id + a four-digit counter. Firm 0042 and count 1 give Z00420001.txt.
  const auto first = Kvf({"export", "vorne", order, "--firm-id", "0042"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, (Server() / "Export" / "Z00420001.txt").string() + "\n");
  // No --firm-id is given, so 0042 is reused from the previous run and the counter goes up to
  // 0002.
  const auto second = Kvf({"export", "vorne", order});
  EXPECT_EQ(second.out, (Server() / "Export" / "Z00420002.txt").string() + "\n") << "remembered and counted up";
  // --number 2 names Z00420002.txt, which already exists, so the run is refused unless --force is
  // added.
  EXPECT_EQ(Kvf({"export", "vorne", order, "--number", "2"}).exitCode, 1) << "an existing file needs --force";
  EXPECT_EQ(Kvf({"export", "vorne", order, "--number", "2", "--force"}).exitCode, 0);
  // Firm 7701 starts at count 0001. With --no-upload the log entry gets an empty uploads list.
  const auto xml = Kvf({"export", "xml", order, "--no-upload", "--firm-id", "7701"});
  ASSERT_EQ(xml.exitCode, 0) << xml.err;
  EXPECT_NE(xml.out.find("Z77010001.xml"), std::string::npos);
  EXPECT_EQ(Kvf({"export", "tbm", order, "--firm-id", "A/B"}).exitCode, 1) << "no file name with a slash";

  // There are four entries: three vorne runs (the forced one included) and one xml run. The
  // refused runs add nothing.
  const json log = json::parse(Kvf({"export", "log", "--json"}).out);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0]["format"], "xml") << "newest first";
  EXPECT_EQ(log[0]["uploads"], json::array());
  // log[3] is the oldest entry, the first vorne export, so its number is 1 and its hash is 64 hex
  // characters.
  EXPECT_EQ(log[3]["number"], 1);
  EXPECT_EQ(log[3]["document"], order);
  EXPECT_EQ(log[3]["sha256"].get<std::string>().size(), 64u);
  EXPECT_GT(log[3]["size"].get<int>(), 0);
}

// Several writers on one configuration at once, as a firm's technologists and
// its ERP run them: every success is registered with its file, every failure
// exits 1 and leaves no file that no row names.
// Runs `work(writer)` for four writers at once.
template <class F>
void FourWriters(F work) {
  // Each thread gets its writer index 0 to 3. All four are joined before returning, so the callers
  // can check results right after.
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) threads.emplace_back(work, w);
  for (std::thread& t : threads) t.join();
}

TEST_P(KvfRegistry, FourWritersWithTheirOwnNumbersAllSucceed) {
  std::mutex m;
  std::vector<std::string> failures;
  FourWriters([&](int w) {
    for (int i = 0; i < 6; ++i) {
      // Writer w uses numbers W<w>-0 to W<w>-5, so all 24 numbers differ and no save should
      // conflict with another.
      const auto r = SaveRun(fmt::format("W{}-{}", w, i), fmt::format("Заказчик {}", w));
      // failures is shared by the four threads, so pushes happen under the mutex.
      std::lock_guard lock(m);
      if (r.exitCode != 0) failures.push_back(r.err);
    }
  });
  // The streamed message is evaluated only when the check fails, so front() is called only on a
  // non-empty vector.
  EXPECT_TRUE(failures.empty()) << failures.front();
  const json rows = Rows();
  // 4 writers × 6 saves gives 24 rows and 24 files.
  EXPECT_EQ(rows.size(), 24u);
  EXPECT_EQ(OrderFiles().size(), 24u);
  ExpectRowsDescribeTheirFiles(rows);
}

TEST_P(KvfRegistry, OneNumberSavedAtOnceHasOneWinner) {
  // The same numbers by every writer, also in other letter case: one success each.
  const std::vector<std::string> numbers{"N-1", "N-2", "N-3", "Ab-1"};
  std::mutex m;
  std::map<std::string, int> successes;  // upper-cased number -> count
  std::vector<std::string> unexpected;
  FourWriters([&](int w) {
    for (const std::string& base : numbers) {
      std::string no = base;
      // Writer w takes the w-th spelling of Ab-1. All four spellings must count as one number.
      if (base == "Ab-1") no = std::vector<std::string>{"Ab-1", "AB-1", "ab-1", "aB-1"}[static_cast<size_t>(w)];
      const auto r = SaveRun(no, fmt::format("Писатель {}", w));
      std::lock_guard lock(m);
      // Counting is by the base spelling, so every variant of Ab-1 adds to successes["Ab-1"].
      std::string key = base;
      // Any failure other than exit 1 with the "already registered" message counts as unexpected.
      // A loser must fail in exactly that way.
      if (r.exitCode == 0)
        ++successes[key];
      else if (r.exitCode != 1 || r.err.find("был зарегистрирован") == std::string::npos)
        unexpected.push_back(std::to_string(r.exitCode) + " " + r.err);
    }
  });
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  // Exactly one writer wins each of the four numbers, so there are 4 rows and 4 files in the end.
  for (const std::string& no : numbers) EXPECT_EQ(successes[no], 1) << no;
  const json rows = Rows();
  EXPECT_EQ(rows.size(), numbers.size());
  EXPECT_EQ(OrderFiles().size(), numbers.size()) << "a refused save leaves no file";
  ExpectRowsDescribeTheirFiles(rows);
}

TEST_P(KvfRegistry, RefusedSavesLeaveNoFileAndExitOne) {
  // 41 characters is one more than the 40-character limit for the customer field.
  const std::string longName(41, 'Z');
  const auto tooLong = SaveRun("L-1", longName);
  EXPECT_EQ(tooLong.exitCode, 1);
  EXPECT_NE(tooLong.err.find("Заказчик: не более 40 символов (введено 41)"), std::string::npos) << tooLong.err;
  EXPECT_FALSE(fs::exists(Orders() / "L-1.kfo370"));

  // A file of the number that no row names is not replaced without --force.
  Save("U-1", "Первый");
  // After this the file U-1.kfo370 exists but no row names it.
  ASSERT_EQ(Kvf({"registry", "delete", "U-1", "--keep-files"}).exitCode, 0);
  const auto again = SaveRun("U-1", "Второй");
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("уже существует"), std::string::npos) << again.err;
  // The refused save left the first customer's file untouched.
  EXPECT_EQ(json::parse(Kvf({"order", "dump", (Orders() / "U-1.kfo370").string()}).out)["FCustomer"], "Первый");
  EXPECT_TRUE(Rows().empty());
  // --force lets the save replace the unregistered file and register it again.
  const auto forced = SaveRun("U-1", "Второй", true);
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  ExpectRowsDescribeTheirFiles(Rows());

  // A registry that cannot be written (a damaged file, a server that does not
  // answer): exit 1, and the file the save wrote is gone again.
  if (OnServer()) {
    // The host is a socket folder that does not exist, so no connection can be made.
    AddConfig("postgresql://kvf@/postgres?host=" + (dir_ / "no-server").string());
  } else {
    const fs::path registry = Server() / "Registry" / "kvfregistry.sqlite";
    // The SQLite file is overwritten with 4096 'x' bytes, so it no longer opens as a database.
    std::ofstream(registry, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
  }
  const auto broken = SaveRun("D-1", "Заказчик");
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find(OnServer() ? "Реестр заказов (postgresql://" : "kvfregistry.sqlite"), std::string::npos)
      << "the registry is named: " << broken.err;
  // The order file the save wrote first is removed again once registration fails.
  EXPECT_FALSE(fs::exists(Orders() / "D-1.kfo370"));
}

TEST_P(KvfRegistry, ReferencesDoNotDependOnTheCurrentFolder) {
  Save("R-1", "Заказчик");
  // The row is removed so the same file can be added again below, this time by a relative path.
  ASSERT_EQ(Kvf({"registry", "delete", "R-1", "--keep-files"}).exitCode, 0);
  const fs::path here = fs::current_path();
  fs::current_path(Server());
  // The relative path is resolved against the current folder of this run, and the stored reference
  // is still relative to the orders folder.
  const auto added = Kvf({"registry", "add", "Orders/R-1.kfo370"});
  // The folder is restored before any assertion, so a failed ASSERT cannot leave the process in
  // Server().
  fs::current_path(here);
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(Rows()[0]["OrderFile"], "%R-1.kfo370");
}

TEST_P(KvfRegistry, MovedFilesNeverTakeANameThatDiffersOnlyInCase) {
  Save("A1", "Заказчик");
  fs::create_directories(Server() / "Recycled");
  // A1_kfo370.kfo would clash with this file only in letter case.
  std::ofstream(Server() / "Recycled" / "a1_KFO370.kfo") << "другой файл";
  const auto r = Kvf({"registry", "delete", "A1", "--move-files"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The move takes the suffix ~1 instead of a name that differs only in case, and the other file
  // keeps its content.
  EXPECT_TRUE(fs::exists(Server() / "Recycled" / "A1_kfo370~1.kfo"));
  EXPECT_EQ(test::Slurp(Server() / "Recycled" / "a1_KFO370.kfo"), "другой файл");
}

TEST_P(KvfRegistry, TwoWritersAddingToOneSelectionLoseNothing) {
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) {
    Save(fmt::format("S-{}", i), "Заказчик");
    files.push_back((Orders() / fmt::format("S-{}.kfo370", i)).string());
  }
  const std::string selection = (Server() / "Selection" / "V.kfs370").string();
  fs::create_directories(Server() / "Selection");
  std::vector<std::thread> writers;
  std::atomic<int> failed{0};
  for (int w = 0; w < 2; ++w)
    writers.emplace_back([&, w] {
      // Writer 0 adds the even files and writer 1 the odd ones, so each of the 8 files is added
      // exactly once.
      for (int i = w; i < 8; i += 2)
        if (Kvf({"selection", "add", selection, files[static_cast<size_t>(i)], "--config", "T"}).exitCode != 0) ++failed;
    });
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failed, 0);
  const auto dump = Kvf({"selection", "dump", selection});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  std::set<std::string> orders;
  const json items = json::parse(dump.out)["Items"];
  for (const json& item : items) orders.insert(item["FOrderNo"].get<std::string>());
  // If one writer's addition were lost to the other's rewrite of the file, the set would hold
  // fewer than 8 orders.
  EXPECT_EQ(orders.size(), 8u) << "every addition is in the file";
}

// A delete beside another technologist saving new orders: each delete that
// took its order away succeeds, whatever the others did to the registry
// meanwhile, and the new orders stay.
TEST_P(KvfRegistry, DeletesBesideAWriterSucceedAndLeaveTheWritersOrders) {
  constexpr int kOrders = 8;
  for (int i = 0; i < kOrders; ++i) Save(fmt::format("D-{}", i), "Заказчик");
  std::atomic<int> savesFailed{0};
  // The saver runs on its own thread while this thread deletes D-0 to D-7 one after another.
  std::thread saver([&] {
    for (int i = 0; i < kOrders; ++i)
      if (SaveRun(fmt::format("N-{}", i), "Другой").exitCode != 0) ++savesFailed;
  });
  std::vector<std::string> failedDeletes;
  for (int i = 0; i < kOrders; ++i) {
    const auto r = Kvf({"registry", "delete", fmt::format("D-{}", i), "--move-files", "--config", "T"});
    if (r.exitCode != 0) failedDeletes.push_back(fmt::format("D-{}: {}", i, r.err));
  }
  saver.join();
  EXPECT_TRUE(failedDeletes.empty()) << failedDeletes.front();
  EXPECT_EQ(savesFailed, 0);
  std::set<std::string> numbers;
  for (const json& row : Rows()) numbers.insert(row["No"].get<std::string>());
  std::set<std::string> expected;
  for (int i = 0; i < kOrders; ++i) expected.insert(fmt::format("N-{}", i));
  // Only the saver's N-0 to N-7 remain: every D row has been deleted and no N row was lost.
  EXPECT_EQ(numbers, expected);
}

// A firm's registry moved from the server folder's file onto a PostgreSQL
// server: rows and export log copied, counts checked, the configuration switched.
class KvfRegistryMigrate : public KvfRegistry {};
// Only the file registry is a migration source, so just the sqlite parameter is instantiated.
INSTANTIATE_TEST_SUITE_P(FromTheFile, KvfRegistryMigrate, ::testing::Values("sqlite"),
                         [](const auto& info) { return info.param; });

TEST_P(KvfRegistryMigrate, CopiesRowsAndLogThenSwitchesTheConfigurationOnce) {
  KVF_REQUIRE_TEST_PG();
  Save("B-2", "Сидоров");
  Save("A-1", "Петров");
  Save("Заказ-3", "Кузнецов");
  // One export gives the log exactly one entry to migrate.
  ASSERT_EQ(Kvf({"export", "vorne", (Orders() / "A-1.kfo370").string(), "--firm-id", "0042"}).exitCode, 0);
  const json before = Rows();
  const json logBefore = json::parse(Kvf({"export", "log", "--json"}).out);
  // This is a second, empty schema to be the migration target, separate from any schema_ of the
  // fixture.
  const test::TTestPgSchema target;

  const auto moved = Kvf({"registry", "migrate", "--to", target.Uri(), "--config", "T"});
  ASSERT_EQ(moved.exitCode, 0) << moved.err;
  const json summary = json::parse(moved.out);
  // The summary counts the migrated rows: three orders and one log entry.
  EXPECT_EQ(summary["orders"], 3);
  EXPECT_EQ(summary["exportLog"], 1);
  // The configuration now lists its registry as the target URI.
  EXPECT_NE(Kvf({"config", "list"}).out.find("KVFRegistry    " + target.Uri()), std::string::npos);
  EXPECT_EQ(Rows(), before) << "the server's rows are the file's";
  EXPECT_EQ(json::parse(Kvf({"export", "log", "--json"}).out), logBefore);

  // Work goes on on the server: numbers stay one whatever their case.
  Save("C-4", "Новый");
  // заказ-3 differs from the migrated Заказ-3 only in case. The server still refuses it.
  EXPECT_EQ(SaveRun("заказ-3", "Другой").exitCode, 1);
  EXPECT_EQ(Rows().size(), 4u);
  ExpectRowsDescribeTheirFiles(Rows());

  // Run again it refuses, and so does a server that already holds a registry.
  const auto again = Kvf({"registry", "migrate", "--to", target.Uri()});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("уже перенесен"), std::string::npos) << again.err;
  // T is reset to the file registry, which still holds the three original rows.
  AddConfig("");
  const auto full = Kvf({"registry", "migrate", "--to", target.Uri()});
  // The target already holds rows, so it is refused and the configuration is not switched.
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.err.find("уже не пуст"), std::string::npos) << full.err;
  EXPECT_EQ(Kvf({"config", "list"}).out.find("KVFRegistry"), std::string::npos) << "not switched";
  // C-4 went only to the server, so the file still matches the listing taken before the migration.
  EXPECT_EQ(Rows(), before) << "the file was left as it was";
}

}  // namespace
}  // namespace kvf
