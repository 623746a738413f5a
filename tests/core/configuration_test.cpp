/*
 * Tests the start-up side of configurations: finding command-line switches, trimming folder names,
 * choosing a configuration from the config store and deriving its folders, deleting temporary
 * folder trees, remembering the last temporary folder, the currency-update stamp file and the list
 * of start-up messages. SelectConfigurationTest registers configurations under subkeys of
 * kConfigListKey, passes a chooser that records the names and preselected index it was shown, and
 * fixes the clock at 1483920. The StartConfiguration test runs the whole sequence: switches,
 * removing the previous temporary folder, creating and remembering the new one, and
 * FinishConfiguration writing it back to the store.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "core/config_store.h"
#include "core/configuration.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/setup.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// Held as a std::string so subkey paths can be built with + "\\" + name.
const std::string kList = kConfigListKey;

TEST(FindSwitch, MatchesWholeParametersIgnoringCase) {
  const std::vector<std::string> args = {"/developer", "x", "/DEVELOPER", "-developer", "/developer:1", "/Developer"};
  // Argument 0 is never matched, so the first "/developer" is skipped; "-developer" and
  // "/developer:1" are not whole matches, and of the two case-insensitive matches at 2 and 5 the
  // first index is returned.
  EXPECT_EQ(FindSwitch(args, "/developer"), (std::pair<bool, int>{true, 2}));  // argument 0 is the program
  EXPECT_EQ(FindSwitch({"prog", "/nopresentation"}, "/NoPresentation"), (std::pair<bool, int>{true, 1}));
  // When no argument matches, the result is {false, -1}.
  EXPECT_EQ(FindSwitch({"prog", "-developer", "/developer:1"}, "/developer"), (std::pair<bool, int>{false, -1}));
}

TEST(NormalizeDir, TrimsAndDropsOneTrailingSeparator) {
  // Spaces and tabs are trimmed from both ends, then a single trailing backslash or slash is
  // dropped, so "//" keeps one slash.
  EXPECT_EQ(NormalizeDir("  D:\\Data\\ \t"), "D:\\Data");
  EXPECT_EQ(NormalizeDir("/srv/data//"), "/srv/data/");
  EXPECT_EQ(NormalizeDir("/srv/data"), "/srv/data");
  EXPECT_EQ(NormalizeDir(""), "");
}

class SelectConfigurationTest : public ::testing::Test {
 protected:
  test::TTempDir dir_;
  TConfigStore store{dir_ / "registry.json"};
  test::TScriptedUi ui_;
  TkvfConfig config_;
  std::vector<std::string> shownNames_;
  // Starts at -2 so a check can tell a chooser that was never called from one given index -1 or
  // higher.
  int shownSelected_ = -2;
  // When set, the chooser returns this answer (which may be an unlisted or empty name); otherwise
  // it returns the preselected entry.
  std::optional<std::string> answer_;
  bool chooserCalled_ = false;

  TConfigChooser Chooser() {
    return [this](const std::vector<std::string>& names, int selected) -> std::optional<std::string> {
      chooserCalled_ = true;
      shownNames_ = names;
      shownSelected_ = selected;
      if (answer_) return answer_;
      // Indexing with selected assumes SelectConfiguration passes a valid index whenever it calls
      // the chooser.
      return names[static_cast<size_t>(selected)];
    };
  }
  void AddConfig(const std::string& name, const std::string& server, const std::string& temp) {
    // The catalog folder gets a trailing backslash and the report folder surrounding spaces, so
    // the checks below see both cleaned up (CatalogDir with no separator, ReportDir "/rep").
    store.WriteString(kList + "\\" + name, "KVFCatalogDir", (dir_ / "cat").string() + "\\");
    store.WriteString(kList + "\\" + name, "KVFServerName", server);
    store.WriteString(kList + "\\" + name, "KVFReportDir", " /rep ");
    store.WriteString(kList + "\\" + name, "KVFTempDir", temp);
  }
  bool Select() {
    // The clock lambda decides the temporary folder name: 1483920 yields the folder "483920".
    return SelectConfiguration(config_, store, Chooser(), (dir_ / "prog").string(), [] { return 1483920; });
  }
  // The message a selection that fails raises.
  std::string Failure() {
    try {
      Select();
    } catch (const EKvfError& e) {
      return e.what();
    }
    return "(no failure)";
  }
};

TEST_F(SelectConfigurationTest, DerivesEveryFolderAndCreatesTheTemporaryOne) {
  AddConfig("Demo", (dir_ / "srv").string() + "/", (dir_ / "tmp").string());
  ASSERT_TRUE(Select());
  // The chooser is shown even when the list holds only one configuration.
  EXPECT_TRUE(chooserCalled_);  // shown also for a single configuration
  EXPECT_EQ(shownNames_, (std::vector<std::string>{"Demo"}));
  const std::string srv = (dir_ / "srv").string();
  EXPECT_EQ(config_.ConfigName, "Demo");
  EXPECT_EQ(config_.CatalogDir, (dir_ / "cat").string());
  EXPECT_EQ(config_.ServerDir, srv);
  EXPECT_EQ(config_.ReportDir, "/rep");
  EXPECT_EQ(config_.IniFileName, (dir_ / "cat").string() + "/KVFurniture.ini");
  // The server folder's trailing "/" is removed before the fixed subfolder names are appended to
  // it.
  EXPECT_EQ(config_.OrdersDir, srv + "/Orders");
  EXPECT_EQ(config_.SelectionDir, srv + "/Selection");
  EXPECT_EQ(config_.RecycledDir, srv + "/Recycled");
  EXPECT_EQ(config_.ArchiveDir, srv + "/Archive");
  EXPECT_EQ(config_.RegistryDir, srv + "/Registry");
  EXPECT_EQ(config_.ExportDir, srv + "/Export");
  // The temporary folder is the base joined with the clock number, here 1483920 gives "/483920",
  // so only the low part of the clock value names it.
  EXPECT_EQ(config_.TempDir, (dir_ / "tmp").string() + "/483920");
  EXPECT_EQ(config_.LastTempDir, config_.TempDir);
  EXPECT_TRUE(std::filesystem::is_directory(config_.TempDir));
  // A successful selection shows no message box.
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(SelectConfigurationTest, EmptyTempBaseUsesTheProgramFolder) {
  AddConfig("Demo", "/srv", "");
  ASSERT_TRUE(Select());
  // An empty KVFTempDir falls back to the program folder given to SelectConfiguration.
  EXPECT_EQ(config_.TempDir, (dir_ / "prog").string() + "/483920");
}

TEST_F(SelectConfigurationTest, PreselectsTheDefaultOrTheFirstEntry) {
  AddConfig("Alpha", "/a", "");
  AddConfig("Beta", "/b", "");
  store.WriteString(kList, "DefaultConfig", "Beta");
  ASSERT_TRUE(Select());
  // With DefaultConfig "Beta" and names listed as Alpha, Beta, the chooser is shown index 1.
  EXPECT_EQ(shownSelected_, 1);
  EXPECT_EQ(config_.ConfigName, "Beta");
  store.WriteString(kList, "DefaultConfig", "Gone");
  ASSERT_TRUE(Select());
  // A DefaultConfig naming no listed configuration preselects index 0.
  EXPECT_EQ(shownSelected_, 0);
}

TEST_F(SelectConfigurationTest, FailuresRaiseTheirMessagesAndACancelNone) {
  const std::string notInstalled =
      "В системе не установлены пути доступа к базам данных!\r\nИнсталлируйте заново программу!";
  // nothing registered
  EXPECT_EQ(Failure(), notInstalled);
  // With no configurations the selection fails before the chooser is ever shown.
  EXPECT_FALSE(chooserCalled_);
  // cancelled: no message
  AddConfig("Demo", "/srv", "");
  answer_ = std::nullopt;
  TConfigChooser cancel = [](const std::vector<std::string>&, int) -> std::optional<std::string> { return std::nullopt; };
  // Cancelling returns false and raises nothing.
  EXPECT_FALSE(SelectConfiguration(config_, store, cancel, "/p", [] { return 1; }));
  // the chosen name has no key
  answer_ = "Other";
  EXPECT_EQ(Failure(), "Ошибка открытия конфигурации Other!\r\nУказанная конфигурация не числиться в списке.");
  // an empty name
  answer_ = "";
  // An empty chosen name gives the same message as an empty list.
  EXPECT_EQ(Failure(), notInstalled);
  // a value of the wrong type
  answer_ = std::nullopt;
  // An integer stored where a string is read makes the selection fail with the registry-read
  // message, whose text in brackets is not fixed here.
  store.WriteInteger(kList + "\\Demo", "KVFServerName", 5);
  EXPECT_EQ(Failure().rfind("Ошибка чтения системного реестра!\r\n(", 0), 0u);
  EXPECT_TRUE(ui_.boxes.empty()) << "said by the start-up";
}

TEST(DeleteDirTree, RemovesReadOnlyEntriesAndDoesNotFollowLinks) {
  test::TTempDir dir;
  // Named like a temporary folder the clock would produce.
  const auto victim = dir / "483920";
  const auto outside = dir / "outside";
  std::filesystem::create_directories(victim / "sub" / "deeper");
  std::filesystem::create_directories(outside);
  std::ofstream(victim / "ro.txt") << "x";
  std::ofstream(victim / "sub" / "deeper" / "f") << "x";
  std::ofstream(outside / "keep") << "x";
  ::chmod((victim / "ro.txt").c_str(), 0444);
  ::chmod((victim / "sub" / "deeper").c_str(), 0555);
  // The link inside the tree must be removed as a link; outside/keep surviving shows its target
  // was not entered.
  std::filesystem::create_directory_symlink(outside, victim / "link");
  EXPECT_TRUE(DeleteDirTree(victim));
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_TRUE(std::filesystem::exists(outside / "keep"));
  // Deleting a folder that does not exist reports false.
  EXPECT_FALSE(DeleteDirTree(dir / "never-there"));
}

TEST(LastTempDir, IsKeptInTheConfigurationListKey) {
  test::TTempDir dir;
  TConfigStore store(dir / "r.json");
  // Nothing stored reads as an empty string.
  EXPECT_EQ(ReadLastTempDir(store), "");
  WriteLastTempDir(store, "/tmp/kvf/1");
  // A fresh store on the same file reads the value, so the write reached the disk.
  EXPECT_EQ(ReadLastTempDir(TConfigStore(dir / "r.json")), "/tmp/kvf/1");
}

TEST(LastCurrencyUpdate, EightBytesOrYesterday) {
  test::TTempDir dir;
  const std::string server = dir.str();
  const TDateTime today = EncodeDate(2026, 12, 12);
  // With no Korvane.lcu the last update reads as the day before today, so an update is due.
  EXPECT_EQ(ReadLastCurrencyUpdate(server, "/nowhere", today), today - 1);
  WriteLastCurrencyUpdate(server, "/nowhere", today);
  // The stamp is written to Korvane.lcu in the server folder and occupies exactly 8 bytes.
  EXPECT_EQ(std::filesystem::file_size(dir / "Korvane.lcu"), 8u);
  EXPECT_EQ(ReadLastCurrencyUpdate(server, "/nowhere", today), today);
  { std::ofstream(dir / "Korvane.lcu", std::ios::binary) << "abc"; }  // short file
  // A file shorter than 8 bytes reads as yesterday, like a missing one.
  EXPECT_EQ(ReadLastCurrencyUpdate(server, "/nowhere", today), today - 1);
  // An empty server folder makes both the write and the read use the second argument, the program
  // folder.
  WriteLastCurrencyUpdate("", server, 45000);  // empty folder: the program's folder
  EXPECT_EQ(ReadLastCurrencyUpdate("", server, today), 45000);
  // Writing into a folder that does not exist neither throws nor creates it.
  WriteLastCurrencyUpdate(server + "/missing/dir", "", 1);  // silently ignored
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

TEST(StartConfiguration, SwitchesRemoveTheLastTemporaryFolderAndRememberTheNewOne) {
  test::TTempDir dir;
  test::TScriptedUi ui;
  TConfigStore store(dir / "r.json");
  const std::string list = kConfigListKey;
  store.WriteString(list + "\\Demo", "KVFServerName", dir.str() + "/srv");
  store.WriteString(list + "\\Demo", "KVFTempDir", dir.str() + "/tmp");
  const auto old = dir / "tmp" / "17";
  std::filesystem::create_directories(old / "x");
  std::ofstream(old / "x" / "ro") << "1";
  ::chmod((old / "x" / "ro").c_str(), 0444);
  // The previous run's temporary folder, holding a read-only file, is recorded under the list key
  // as KVFLastTempDir.
  store.WriteString(list, "KVFLastTempDir", old.string());
  TkvfConfig config;
  const TConfigChooser first = [](const std::vector<std::string>& n, int s) -> std::optional<std::string> {
    return n[static_cast<size_t>(s)];
  };
  // Switches match regardless of case; argument 0 is the program name, the clock gives 42, and the
  // last callback fails the test if it is ever called with a path.
  ASSERT_TRUE(StartConfiguration(config, {"korvane", "/DEVELOPER", "/nopresentation"}, store, first, "/p",
                                 [] { return 42; }, [](const std::string& p) { ADD_FAILURE() << p; }));
  EXPECT_TRUE(config.DeveloperMode);
  EXPECT_FALSE(config.ShowPresentation);
  // The recorded previous temporary folder is deleted even though it holds a read-only file.
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_EQ(config.LastTempDir, dir.str() + "/tmp/42");
  FinishConfiguration(config, store);
  // FinishConfiguration stores the new temporary folder where ReadLastTempDir finds it on the next
  // start.
  EXPECT_EQ(ReadLastTempDir(TConfigStore(dir / "r.json")), dir.str() + "/tmp/42");

  TkvfSetup setup;
  setup.AutoOpenReg = true;
  setup.AutoLoadCurrency = true;
  config.ShowPresentation = true;
  // no Korvane.lcu: the currency dialog is due every start until it is confirmed
  EXPECT_EQ(StartUpMessages(config, setup, "/p", Today()),
            (std::vector<int>{UM_OPENORDERLIST, UM_PRESENTATION, UM_CURRENCYRATES}));
  // The server folder is created first because a stamp written to a folder that does not exist is
  // silently dropped.
  std::filesystem::create_directories(config.ServerDir);
  WriteLastCurrencyUpdate(config.ServerDir, "/p", Today());
  // Messages come in the order order list, presentation, currency rates, and a stamp dated today
  // removes the currency one.
  EXPECT_EQ(StartUpMessages(config, setup, "/p", Today()), (std::vector<int>{UM_OPENORDERLIST, UM_PRESENTATION}));
  // A stamp from an earlier day makes the currency dialog due again.
  EXPECT_EQ(StartUpMessages(config, setup, "/p", Today() + 1).back(), UM_CURRENCYRATES);
  setup.AutoOpenReg = false;
  setup.AutoLoadCurrency = false;
  config.ShowPresentation = false;
  // With all three flags off no start-up message is queued.
  EXPECT_TRUE(StartUpMessages(config, setup, "/p", Today() + 1).empty());
}

}  // namespace
}  // namespace kvf
