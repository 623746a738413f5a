// The registry window's logic: registering files, deleting and archiving with
// their files, refreshing, clearing, finding and sorting.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "catalog/dm.h"
#include "core/configuration.h"
#include "core/setup.h"
#include "engine/order.h"
#include "orders/registry.h"
#include "orders/registry_window.h"
#include "support/demo_catalog.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

class RegistryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_.DM().ConnectDatabase("KMDB_Registry", dir_ / "server" / "Registry");
    config_.ServerDir = (dir_ / "server").string();
    DeriveFolders(config_);
    fs::create_directories(config_.OrdersDir);
    registry_ = std::make_unique<TRegistryWindow>(config_, setup_);
  }
  // An order file with the number and customer, in the orders folder unless told.
  std::string OrderFile(const std::string& no, const std::string& customer = "Заказчик",
                        const fs::path& folder = {}) {
    TkvfOrder order;
    order.FOrderNo = no;
    order.FCustomer = customer;
    order.FCurrencyID = 1;
    const fs::path file = (folder.empty() ? fs::path(config_.OrdersDir) : folder) / (no + ".kfo370");
    fs::create_directories(file.parent_path());
    order.SaveToFile(file.string());
    return file.string();
  }
  std::vector<std::string> Numbers() {
    std::vector<std::string> r;
    for (const TRegistryRow& row : registry_->Rows()) r.push_back(row.no);
    return r;
  }
  TBookmark Row(const std::string& no) {
    EXPECT_TRUE(registry_->Table().Locate({"No"}, {no}));
    return registry_->Table().GetBookmark();
  }

  test::TDemoCatalog catalog_;
  test::TTempDir dir_;
  test::TScriptedUi ui_;
  TkvfConfig config_;
  TkvfSetup setup_;
  std::unique_ptr<TRegistryWindow> registry_;
};

TEST_F(RegistryWindowTest, RegisteringFilesRefusesDuplicatesAndAsksAfterAFailedAppend) {
  const std::string a = OrderFile("A-1");
  const std::string outside = OrderFile("B-2", "Вне папки", dir_ / "elsewhere");
  const std::string tooLong = OrderFile(std::string(31, 'N'));  // longer than the number field holds
  const std::string c = OrderFile("C-3");
  ui_.answers = {1};  // go on after the failed append
  EXPECT_EQ(registry_->RegisterFiles({a, tooLong, outside, c}), 3);
  EXPECT_EQ(ui_.boxes.back().kind, "okabort");
  EXPECT_NE(ui_.boxes.back().text.find("Продолжать регистрацию?"), std::string::npos);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"A-1", "B-2", "C-3"}));
  EXPECT_EQ(registry_->CountText(), "Заказов: 3");
  const auto rows = registry_->Rows();
  EXPECT_EQ(rows[1].file, outside) << "a reference outside the orders folder is used unchanged";
  EXPECT_EQ(rows[0].file, a);

  ui_.boxes.clear();
  EXPECT_EQ(registry_->RegisterFiles({OrderFile("a-1", "другой")}), 0);
  EXPECT_EQ(ui_.boxes.back().text, "Загружаемый заказ № a-1 уже существует\r\nв реестре заказов, Вы можете только\r\nобновить данные!");

  ui_.answers = {0};  // Abort: the rest is not registered
  EXPECT_EQ(registry_->RegisterFiles({tooLong, OrderFile("D-4")}), 0);
}

TEST_F(RegistryWindowTest, DeletingMovesFilesOnlyWhenAskedAndArchivingNeverOverwrites) {
  const std::string a = OrderFile("A1");
  const std::string b = OrderFile("B1");
  const std::string c = OrderFile("C1");
  registry_->RegisterFiles({a, b, c});
  // Delete without moving: the row goes, the file stays.
  ui_.answers = {1};
  ASSERT_TRUE(registry_->DeleteRows({Row("A1")}, true, false));
  EXPECT_TRUE(fs::exists(a));
  // Delete with moving: into the recycle folder as a safe name with ".kfo".
  ASSERT_TRUE(registry_->DeleteRows({Row("B1")}, false, true));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(fs::path(config_.RecycledDir) / "B1_kfo370.kfo"));
  // Archive where the name is taken: "~1".
  fs::create_directories(config_.ArchiveDir);
  OrderFile("taken", "", config_.ArchiveDir);
  fs::rename(fs::path(config_.ArchiveDir) / "taken.kfo370", fs::path(config_.ArchiveDir) / "C1_kfo370.kfo");
  ASSERT_TRUE(registry_->ArchiveRows({}, false));  // the current row
  EXPECT_TRUE(fs::exists(fs::path(config_.ArchiveDir) / "C1_kfo370~1.kfo"));
  EXPECT_TRUE(fs::exists(fs::path(config_.ArchiveDir) / "C1_kfo370.kfo")) << "the other file is kept";
  EXPECT_TRUE(Numbers().empty());
}

TEST_F(RegistryWindowTest, AFileWithNoFreeNameKeepsItsRowAndStaysWhereItIs) {
  const std::string a = OrderFile("Z9");
  registry_->RegisterFiles({a});
  const fs::path archive = config_.ArchiveDir;
  fs::create_directories(archive);
  auto touch = [](const fs::path& p) { ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0644)); };
  touch(archive / "Z9_kfo370.kfo");
  for (int n = 1; n <= 10000; ++n) touch(archive / ("Z9_kfo370~" + std::to_string(n) + ".kfo"));
  ui_.boxes.clear();
  registry_->ArchiveRows({}, false);
  EXPECT_EQ(Numbers(), std::vector<std::string>{"Z9"});
  EXPECT_TRUE(fs::exists(a));
  ASSERT_FALSE(ui_.boxes.empty());
  EXPECT_NE(ui_.boxes[0].text.find("остается в реестре"), std::string::npos) << ui_.boxes[0].text;
}

TEST_F(RegistryWindowTest, RefreshClearFindAndSort) {
  registry_->RegisterFiles({OrderFile("B-2", "Сидоров"), OrderFile("A-1", "Петров"), OrderFile("C-3", "Архипов")});
  registry_->Sort(TRegistrySort::Customer);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"C-3", "A-1", "B-2"}));
  registry_->Sort(TRegistrySort::No);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"A-1", "B-2", "C-3"}));
  EXPECT_TRUE(registry_->Find("Customer", "пет"));
  EXPECT_EQ(registry_->Table().AsString("No"), "A-1");
  // A part of the field, ignoring case; repeated, the next row; nothing: false.
  EXPECT_TRUE(registry_->Find("Customer", "РОВ"));
  EXPECT_EQ(registry_->Table().AsString("No"), "B-2") << "after the current row";
  EXPECT_TRUE(registry_->FindNext());
  EXPECT_EQ(registry_->Table().AsString("No"), "A-1") << "Архипов does not hold it: from the top again";
  EXPECT_TRUE(registry_->Find("No", "-3"));
  EXPECT_EQ(registry_->Table().AsString("No"), "C-3");
  EXPECT_FALSE(registry_->Find("No", "Z"));
  ASSERT_TRUE(registry_->Find("No", "A-1"));  // back on the row the steps below work on

  // Refresh: the customer changed in the file; a renumbered file is refused.
  {
    TkvfOrder order;
    ASSERT_TRUE(order.LoadFromFile(fs::path(config_.OrdersDir) / "A-1.kfo370").Ok());
    order.FCustomer = "Петров И. И.";
    order.SaveToFile((fs::path(config_.OrdersDir) / "A-1.kfo370").string());
  }
  EXPECT_TRUE(registry_->RefreshCurrentRow(false));
  EXPECT_EQ(registry_->Table().AsString("Customer"), "Петров И. И.");
  fs::remove(fs::path(config_.OrdersDir) / "A-1.kfo370");
  EXPECT_FALSE(registry_->RefreshCurrentRow(false));
  EXPECT_NE(ui_.boxes.back().text.find("Невозможно найти файл заказа № A-1!"), std::string::npos);

  ASSERT_TRUE(registry_->Clear(false));
  EXPECT_TRUE(Numbers().empty());
  EXPECT_TRUE(fs::exists(fs::path(config_.OrdersDir) / "B-2.kfo370")) << "clearing touches no file";
}

// A delete or archive killed at any moment: every order but the one in hand is
// either registered with its file in the orders folder or moved with no row,
// the one in hand is never lost, and a second run finishes the job.
TEST_F(RegistryWindowTest, DeleteAndArchiveKilledMidwayLoseNoOrder) {
  constexpr int kOrders = 40;
  std::vector<std::string> numbers;
  std::vector<std::string> files;
  for (int i = 0; i < kOrders; ++i) {
    numbers.push_back("K-" + std::to_string(i));
    files.push_back(OrderFile(numbers.back()));
  }
  ASSERT_EQ(registry_->RegisterFiles(files), kOrders);
  std::mt19937 random(20261213);
  for (int trial = 0; trial < 6; ++trial) {
    const bool archive = trial % 2 == 1;
    const std::string target = archive ? config_.ArchiveDir : config_.RecycledDir;
    std::vector<TBookmark> rows;
    for (const std::string& no : Numbers()) rows.push_back(Row(no));
    if (rows.empty()) break;
    registry_.reset();
    const pid_t child = ::fork();
    if (child == 0) {  // a program of its own, with its own connection
      TDM dm;
      SetDM(&dm);
      dm.ConnectDatabase("KMDB_Registry", dir_ / "server" / "Registry");
      TRegistryWindow registry(config_, setup_);
      const bool done = archive ? registry.ArchiveRows(rows, false) : registry.DeleteRows(rows, false, true);
      ::_exit(done ? 0 : 1);
    }
    ::usleep(static_cast<useconds_t>(random() % 60000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    SetDM(&catalog_.DM());
    registry_ = std::make_unique<TRegistryWindow>(config_, setup_);
    // Every order: its row with its file, or its file moved with no row, or
    // (at most one: the order in hand) both a row and the moved file.
    const auto registered = Numbers();
    int inHand = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
      const bool row = std::find(registered.begin(), registered.end(), numbers[i]) != registered.end();
      const bool inOrders = fs::exists(files[i]);
      bool moved = false;
      for (const fs::path& folder : {fs::path(config_.RecycledDir), fs::path(config_.ArchiveDir)})
        moved = moved || fs::exists(folder / (numbers[i] + "_kfo370.kfo"));
      SCOPED_TRACE(numbers[i] + " in trial " + std::to_string(trial));
      EXPECT_TRUE(inOrders || moved) << "the file is somewhere";
      if (row && !inOrders) ++inHand;
      if (!row) {
        EXPECT_FALSE(inOrders) << "a file in the orders folder keeps its row";
      }
    }
    EXPECT_LE(inHand, 1);
  }
  // The next run finishes whatever the last stop left.
  std::vector<TBookmark> rest;
  for (const std::string& no : Numbers()) rest.push_back(Row(no));
  if (!rest.empty()) {
    ASSERT_TRUE(registry_->DeleteRows(rest, false, true));
  }
  EXPECT_TRUE(Numbers().empty());
  for (const std::string& file : files) EXPECT_FALSE(fs::exists(file)) << file;
}

}  // namespace
}  // namespace kvf
