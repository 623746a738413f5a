// The registry store's rules: numbers unique without regard to case, writes
// only inside one transaction that is rolled back whole, values the columns
// cannot hold refused before anything is written, and no lock held between
// calls (another program writes at once while the registry window is shown).
#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalog/database.h"
#include "catalog/dm.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/setup.h"
#include "orders/registry_store.h"
#include "orders/registry_window.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDM(&dm_);
    dm_.ConnectDatabase("KMDB_Registry", dir_ / "Registry");
  }
  void TearDown() override { SetDM(nullptr); }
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

  test::TTempDir dir_;
  test::TScriptedUi ui_;
  TDM dm_;
};

TEST_F(RegistryStoreTest, NumbersAreOneWhateverTheirCase) {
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
}

TEST_F(RegistryStoreTest, AWriteIsOneTransaction) {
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
                         {Entry("C-1", std::string(41, 'Ж')), "Заказчик: не более 40 символов (введено 41)"},
                         {phone, "Телефон: не более 40 символов (введено 41)"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      r.Write([&] { r.Put({}, c.entry); });
      ADD_FAILURE() << "accepted";
    } catch (const EKvfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("kvfregistry.sqlite"), std::string::npos) << "names the registry";
    }
  }
  EXPECT_TRUE(Numbers().empty());
  r.Write([&] { r.Put({}, Entry("A-1", std::string(40, 'Ж'))); });  // forty Cyrillic letters fit
  r.Write([&] { EXPECT_EQ(r.Clear(), 1); });
}

TEST_F(RegistryStoreTest, ANewRegistryMadeByTwoProgramsAtOnce) {
  // Both open the missing file and create its tables; neither fails.
  const std::filesystem::path folder = dir_ / "Fresh";
  std::vector<pid_t> children;
  for (int i = 0; i < 4; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        TDM dm;
        SetDM(&dm);
        dm.ConnectDatabase("KMDB_Registry", folder);
        TRegistryStore& r = CurrentRegistry();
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
  dm_.ConnectDatabase("KMDB_Registry", folder);
  EXPECT_EQ(Numbers().size(), 4u);
}

TEST_F(RegistryStoreTest, AnOpenRegistryWindowLetsAnotherProgramWriteAtOnce) {
  TRegistryStore& r = CurrentRegistry();
  r.Write([&] {
    for (int i = 0; i < 20; ++i) r.Put({}, Entry("W-" + std::to_string(i)));
  });
  TkvfConfig config;
  config.ServerDir = dir_.str();
  DeriveFolders(config);
  TkvfSetup setup;
  TRegistryWindow window(config, setup);  // reads its rows and stays open
  ASSERT_EQ(window.Count(), 20);
  window.Table().Next();
  EXPECT_FALSE(window.Table().AsString("Customer").empty());
  ASSERT_TRUE(window.Find("No", "W-1"));
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      TDM dm;
      SetDM(&dm);
      dm.ConnectDatabase("KMDB_Registry", dir_ / "Registry");
      sqlite3_busy_timeout(dm.DB_Registry()->Handle(), 0);  // no waiting: a held lock fails at once
      TRegistryStore& other = CurrentRegistry();
      other.Write([&] { other.Put({}, Entry("X-1")); });
      ::_exit(0);
    } catch (...) {
      ::_exit(1);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window held a lock";
  window.Table().Refresh();
  EXPECT_EQ(window.Count(), 21);
}

}  // namespace
}  // namespace kvf
