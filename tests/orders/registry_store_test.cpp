// The registry store's rules: numbers unique without regard to case, writes
// only inside one transaction that is rolled back whole, values the columns
// cannot hold refused before anything is written, and no lock held between
// calls (another program writes at once while the registry window is shown).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/database.h"
#include "catalog/dm.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/setup.h"
#include "orders/registry_store.h"
#include "orders/registry_window.h"
#include "support/pg_server.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// The text repeated `n` times ("Ж" is one letter of two bytes).
std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Every rule is kept by both stores: the SQLite file of a folder and a
// PostgreSQL server (a schema of the test run's server).
class RegistryStoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (Server()) KVF_REQUIRE_TEST_PG();
    SetDM(&dm_);
    config_.ServerDir = dir_.str();
    DeriveFolders(config_);
    if (Server()) {
      schema_ = std::make_unique<test::TTestPgSchema>();
      config_.RegistryUri = schema_->Uri();
    }
    ConnectRegistry(dm_, config_);
  }
  void TearDown() override { SetDM(nullptr); }
  bool Server() const { return GetParam() == "postgresql"; }
  // What the registry's messages name it by.
  std::string Named() const { return Server() ? "postgresql://" : "kvfregistry.sqlite"; }
  static TRegistryEntry Entry(const std::string& no, const std::string& customer = "Заказчик") {
    TRegistryEntry e;
    e.no = no;
    e.customer = customer;
    e.regDate = 46000;
    e.orderFile = "%" + no + ".kfo370";
    return e;
  }
  std::vector<std::string> Numbers(TRegistrySort sort = TRegistrySort::No) {
    std::vector<std::string> r;
    for (const TRegistryEntry& e : CurrentRegistry().List(sort)) r.push_back(e.no);
    return r;
  }
  // Another program's store of the registry (in a forked child: nothing of
  // this process's connection is touched). `fresh`: a registry nobody made yet.
  struct TOther {
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TRegistryStore> store;
  };
  TOther Other(const std::string& serverUri, const std::filesystem::path& folder) {
    TOther o;
    if (Server()) {
      o.store = MakePostgresRegistryStore(serverUri);
    } else {
      o.dm = std::make_unique<TDM>();
      o.dm->ConnectDatabase("KMDB_Registry", folder);
      o.store = MakeSqliteRegistryStore(*o.dm->DB_Registry());
    }
    return o;
  }

  test::TTempDir dir_;
  test::TScriptedUi ui_;
  std::unique_ptr<test::TTestPgSchema> schema_;  // the server's runs only
  TkvfConfig config_;
  TDM dm_;
};

INSTANTIATE_TEST_SUITE_P(Stores, RegistryStoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST_P(RegistryStoreTest, NumbersAreOneWhateverTheirCase) {
  TRegistryStore& r = CurrentRegistry();
  r.Write([&] {
    r.Put({}, Entry("Ab-1", "Первый"));
    r.Put({}, Entry("B-2"));
  });
  ASSERT_TRUE(r.Find("AB-1"));
  EXPECT_EQ(r.Find("ab-1")->customer, "Первый");
  EXPECT_FALSE(r.Find("Ab-2"));
  EXPECT_THROW(r.Write([&] { r.Put({}, Entry("aB-1", "Второй")); }), EKvfError) << "not a second row";
  EXPECT_THROW(r.Write([&] { r.Put("B-2", Entry("AB-1")); }), EKvfError) << "nor renumbered onto another's number";
  r.Write([&] { r.Put("ab-1", Entry("Ab-1", "Обновлен")); });  // the row of the number, replaced
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"Ab-1", "B-2"}));
  EXPECT_EQ(r.Find("AB-1")->customer, "Обновлен");
  r.Write([&] { r.Put("B-2", Entry("C-3")); });  // renumbered: the row follows
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"Ab-1", "C-3"}));
  r.Write([&] { EXPECT_TRUE(r.Remove("c-3")); });
  r.Write([&] { EXPECT_FALSE(r.Remove("c-3")); });
  EXPECT_EQ(Numbers(), std::vector<std::string>{"Ab-1"});
  // Cyrillic letters too, whatever the server's locale.
  r.Write([&] { r.Put({}, Entry("Заказ-1", "Кириллица")); });
  EXPECT_EQ(r.Find("ЗАКАЗ-1")->customer, "Кириллица");
  EXPECT_THROW(r.Write([&] { r.Put({}, Entry("заказ-1")); }), EKvfError);
}

TEST_P(RegistryStoreTest, AWriteIsOneTransaction) {
  TRegistryStore& r = CurrentRegistry();
  EXPECT_THROW(r.Put({}, Entry("A-1")), EKvfError) << "only inside a write";
  EXPECT_THROW(r.Write([&] {
                 r.Put({}, Entry("A-1"));
                 r.Write([&] { r.Put({}, Entry("A-2")); });  // joins
                 throw EKvfError("файл не записан");
               }),
               EKvfError);
  EXPECT_TRUE(Numbers().empty()) << "rolled back whole";
  // Too long for its column: refused naming field and limit, nothing written.
  struct TCase {
    TRegistryEntry entry;
    const char* message;
  };
  TRegistryEntry phone = Entry("P-1");
  phone.phone = std::string(41, '7');
  const TCase cases[] = {{Entry(std::string(31, 'N')), "Номер заказа: не более 30 символов (введено 31)"},
                         {Entry("C-1", Repeat("Ж", 41)), "Заказчик: не более 40 символов (введено 41)"},
                         {phone, "Телефон: не более 40 символов (введено 41)"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      r.Write([&] { r.Put({}, c.entry); });
      ADD_FAILURE() << "accepted";
    } catch (const EKvfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(Named()), std::string::npos) << "names the registry";
    }
  }
  EXPECT_TRUE(Numbers().empty());
  r.Write([&] { r.Put({}, Entry("A-1", Repeat("Ж", 40))); });  // forty Cyrillic letters fit
  r.Write([&] { EXPECT_EQ(r.Clear(), 1); });
}

TEST_P(RegistryStoreTest, ANewRegistryMadeByFourProgramsAtOnce) {
  // All open the registry nobody made yet and make its tables; none fails.
  const std::filesystem::path folder = dir_ / "Fresh";
  const auto fresh = Server() ? std::make_unique<test::TTestPgSchema>() : nullptr;
  const std::string freshUri = fresh ? fresh->Uri() : "";
  std::vector<pid_t> children;
  for (int i = 0; i < 4; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        TOther other = Other(freshUri, folder);
        TRegistryStore& r = *other.store;
        r.Write([&] { r.Put({}, Entry("F-" + std::to_string(i))); });
        ::_exit(0);
      } catch (...) {
        ::_exit(1);
      }
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TOther other = Other(freshUri, folder);
  EXPECT_EQ(other.store->List(TRegistrySort::No).size(), 4u);
}

TEST_P(RegistryStoreTest, AnOpenRegistryWindowLetsAnotherProgramWriteAndShowsItsRows) {
  TRegistryStore& r = CurrentRegistry();
  r.Write([&] {
    for (int i = 0; i < 20; ++i) r.Put({}, Entry("W-" + std::to_string(i)));
  });
  TkvfSetup setup;
  TRegistryWindow window(config_, setup);  // reads its rows and stays open
  ASSERT_EQ(window.Count(), 20);
  window.Table().Next();
  EXPECT_FALSE(window.Table().AsString("Customer").empty());
  ASSERT_TRUE(window.Find("No", "W-5"));
  EXPECT_FALSE(window.RefreshIfChanged()) << "nothing changed yet";
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      TOther other = Other(config_.RegistryUri, config_.RegistryDir);
      if (other.dm) sqlite3_busy_timeout(other.dm->DB_Registry()->Handle(), 0);  // a held lock fails at once
      other.store->Write([&] { other.store->Put({}, Entry("X-1")); });  // registered
      other.store->Write([&] { other.store->Remove("w-3"); });          // deleted
      other.store->Write([&] { other.store->Put("W-4", Entry("w-4b")); });  // renumbered
      ::_exit(0);
    } catch (...) {
      ::_exit(1);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window held a lock";
  // The window learns of the other program's rows by itself, and stays on its row.
  // (A server's notices may take a moment to arrive, one write after another.)
  auto shown = [&] {
    std::vector<std::string> numbers;
    for (const TRegistryRow& row : window.Rows()) numbers.push_back(row.no);
    return numbers;
  };
  auto has = [](const std::vector<std::string>& v, const char* no) { return std::find(v.begin(), v.end(), no) != v.end(); };
  bool refreshed = false;
  for (int i = 0; i < 100; ++i) {
    refreshed = window.RefreshIfChanged() || refreshed;
    const auto now = shown();
    if (has(now, "w-4b") && !has(now, "W-4") && has(now, "X-1") && !has(now, "W-3")) break;
    ::usleep(20000);
  }
  EXPECT_TRUE(refreshed);
  EXPECT_EQ(window.Table().AsString("No"), "W-5");
  const std::vector<std::string> now = shown();
  EXPECT_EQ(now.size(), 20u);
  for (const char* no : {"X-1", "w-4b", "W-19"}) EXPECT_TRUE(has(now, no)) << no;
  for (const char* no : {"W-3", "W-4"}) EXPECT_FALSE(has(now, no)) << no;
  // This program's own writes, also those made elsewhere than in the window.
  r.Write([&] { r.Put({}, Entry("Y-1")); });
  EXPECT_TRUE(window.RefreshIfChanged());
  EXPECT_EQ(window.Count(), 21);
  EXPECT_FALSE(window.RefreshIfChanged()) << "nothing new";
}

}  // namespace
}  // namespace kvf
