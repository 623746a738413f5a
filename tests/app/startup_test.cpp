/*
 * Tests RunStartUp, FinishRun and OpenConfigStore. TScriptedHost records the configuration choice,
 * splash events, progress, title and main window creation, and creates a TMainController over
 * TScriptedMainView when asked. StartUpTest registers configurations in a TConfigStore kept in a
 * JSON file and writes a KVFurniture.ini into the catalog fixture's folder. The cases check the
 * order of the start-up steps, which actions are posted and when they run, the messages that end a
 * run, preselection of the default configuration, and that settings survive FinishRun while a
 * damaged ini or store file is left unchanged.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/app_support.h"
#include "app/startup.h"
#include "catalog/dm.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/posted_actions.h"
#include "core/setup.h"
#include "support/catalog_fixture.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

const std::string kList = kConfigListKey;
constexpr const char* kNoSettings = "Не найден файл конфигурации!\r\nПроизведите установку в панели управления.";

class TScriptedHost : public TStartUpHost {
 public:
  TScriptedHost(TkvfConfig& config, TkvfSetup& setup, TConfigStore& store, TPostedActions& posted)
      : config_(config), setup_(setup), store_(store), posted_(posted) {}

  // Unset picks names[selected]; set to nullopt cancels; set to a name returns that name even when
  // it is not in the list.
  std::optional<std::optional<std::string>> answer;  // unset: OK on the preselected entry
  std::vector<std::string> shownNames;
  int shownSelected = -1;
  std::vector<std::string> events;
  std::vector<int> progress;
  std::unique_ptr<TMainController> main;
  test::TScriptedMainView view;

  std::optional<std::string> ChooseConfig(const std::vector<std::string>& names, int selected) override {
    shownNames = names;
    shownSelected = selected;
    events.push_back("choose");
    if (answer) return *answer;
    // at() throws if selected is out of range, for example -1.
    return names.at(static_cast<size_t>(selected));
  }
  void ShowSplash() override { events.push_back("splash"); }
  void SplashStatus(const std::string& text) override { events.push_back("status " + text); }
  void SplashProgress(int position) override { progress.push_back(position); }
  void CloseSplash() override { events.push_back("close splash"); }
  void SetApplicationTitle(const std::string& title) override { events.push_back("title " + title); }
  TMainController& CreateMainWindow() override {
    events.push_back("main window");
    // The controller shares the test's config, setup, store and posted queue.
    main = std::make_unique<TMainController>(view, config_, setup_, store_, posted_, "/prog");
    // Set at once, so the view's callbacks reach the controller from the first window shown.
    view.controller = main.get();
    return *main;
  }

 private:
  TkvfConfig& config_;
  TkvfSetup& setup_;
  TConfigStore& store_;
  TPostedActions& posted_;
};

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class StartUpTest : public ::testing::Test {
 protected:
  void AddConfig(const std::string& name) {
    // Each configuration is a subkey of the list key, joined with a backslash.
    const std::string key = kList + "\\" + name;
    store_.WriteString(key, "KVFCatalogDir", catalog_.Dir().string());
    // Written with a trailing backslash, while the first test expects ServerDir without one.
    store_.WriteString(key, "KVFServerName", (dir_ / "server").string() + "\\");
    store_.WriteString(key, "KVFReportDir", (dir_ / "reports").string());
    store_.WriteString(key, "KVFTempDir", (dir_ / "temp").string());
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // Start reads it.
  void WriteIni(const std::string& text) { std::ofstream(catalog_.Dir() / "KVFurniture.ini") << text; }
  bool Start(std::vector<std::string> args = {"korvane"}) {
    // The arguments are replaced on every call, so switches from one run do not carry over to the
    // next.
    context_.args = std::move(args);
    return RunStartUp(host_, context_);
  }

  test::TCatalogFixture catalog_;
  test::TTempDir dir_;
  TConfigStore store_{dir_ / "registry.json"};
  TkvfConfig config_;
  TkvfSetup setup_;
  TPostedActions posted_;
  TDM dm_;
  test::TScriptedUi ui_;
  TScriptedHost host_{config_, setup_, store_, posted_};
  // context_ refers to members declared before it. The function returning 4711 supplies the name
  // of the temporary subfolder, and the fixed start date is the day the currency stamp is compared
  // with.
  TStartUpContext context_{{}, config_, setup_, store_, dm_, (dir_ / "prog").string(), [] { return 4711; },
                           EncodeDate(2026, 12, 12)};
};

TEST_F(StartUpTest, RunsTheStepsInOrderAndPostsTheStartUpActions) {
  AddConfig("Demo");
  WriteIni("[Firm]\r\nName=Demo\r\n");
  ASSERT_TRUE(Start());
  // The choice is shown even for a single configuration.
  EXPECT_EQ(host_.shownNames, std::vector<std::string>{"Demo"}) << "shown also for a single configuration";
  EXPECT_EQ(host_.events, (std::vector<std::string>{"choose", "splash", "status Загрузка системы...",
                                                     "title Korvane ФУРНИТУРА", "main window", "close splash"}));
  EXPECT_EQ(host_.progress, (std::vector<int>{0, 2, 20, 40, 100}));
  EXPECT_EQ(config_.ServerDir, (dir_ / "server").string());
  // The temporary folder gets a subfolder named after the value returned by the context's
  // function.
  EXPECT_EQ(config_.TempDir, (dir_ / "temp" / "4711").string());
  EXPECT_TRUE(setup_.Loaded);
  EXPECT_TRUE(dm_.T_Catalog.Active());
  EXPECT_TRUE(ui_.boxes.empty());
  // The three start-up actions are only queued here; the registry window and dialogs appear when
  // Dispatch runs them.
  EXPECT_EQ(posted_.PendingMessages(), (std::vector<int>{UM_OPENORDERLIST, UM_PRESENTATION, UM_CURRENCYRATES}));
  EXPECT_TRUE(host_.view.made.empty()) << "nothing runs before the main window is on screen";
  posted_.Dispatch();
  ASSERT_EQ(host_.view.made.size(), 1u);
  EXPECT_EQ(host_.view.made[0]->Kind(), TDocKind::Registry);
  EXPECT_EQ(host_.view.dialogs, (std::vector<TMainDialog>{TMainDialog::Presentation, TMainDialog::CurrencyRates}));
}

TEST_F(StartUpTest, SwitchesAndSettingsDecideWhatIsPosted) {
  AddConfig("Demo");
  WriteIni("[Firm]\r\nName=Demo\r\n");
  // AutoOpenReg off suppresses the registry action, /NOPRESENTATION suppresses the presentation,
  // and a currency stamp for the start date suppresses the rates dialog, so nothing is posted.
  store_.WriteBool(kRegRoot, "AutoOpenReg", false);
  store_.WriteInteger(kRegRoot, "TechnologMainWinState", 2);
  std::filesystem::create_directories(dir_ / "server");
  WriteLastCurrencyUpdate((dir_ / "server").string(), "/prog", EncodeDate(2026, 12, 12));
  ASSERT_TRUE(Start({"korvane", "/NOPRESENTATION", "/developer"}));
  EXPECT_TRUE(posted_.PendingMessages().empty());
  EXPECT_TRUE(config_.DeveloperMode);
  EXPECT_EQ(host_.view.mainState, 2);
}

TEST_F(StartUpTest, EndsWithItsMessageWhenNoConfigurationCanBeUsed) {
  struct TCase {
    const char* name;
    std::vector<std::string> configs;
    std::optional<std::optional<std::string>> answer;
    std::vector<std::string> boxes;
  };
  // An empty list gives a message, a cancelled choice gives none, and a name missing from the list
  // gives an error. No case reaches the splash.
  const TCase cases[] = {
      {"none registered", {}, {}, {"В системе не установлены пути доступа к базам данных!\r\nИнсталлируйте заново программу!"}},
      {"cancelled", {"Demo"}, std::optional<std::string>{}, {}},
      {"gone meanwhile", {"Demo"}, std::optional<std::string>{"Old"},
       {"Ошибка открытия конфигурации Old!\r\nУказанная конфигурация не числиться в списке."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Deleting the list key removes the configurations left by the previous case.
    store_.DeleteKey(kList);
    for (const std::string& name : c.configs) AddConfig(name);
    host_.answer = c.answer;
    host_.events.clear();
    ui_.boxes.clear();
    EXPECT_FALSE(Start());
    std::vector<std::string> texts;
    for (const auto& b : ui_.boxes) texts.push_back(b.text);
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(std::count(host_.events.begin(), host_.events.end(), "splash"), 0);
  }
}

TEST_F(StartUpTest, PreselectsTheDefaultOrTheFirstEntry) {
  AddConfig("Alpha");
  AddConfig("Beta");
  WriteIni("");
  // Beta is at index 1; a default that names no registered configuration falls back to index 0.
  store_.WriteString(kList, "DefaultConfig", "Beta");
  ASSERT_TRUE(Start());
  EXPECT_EQ(host_.shownSelected, 1);
  EXPECT_EQ(config_.ConfigName, "Beta");
  store_.WriteString(kList, "DefaultConfig", "Removed");
  ASSERT_TRUE(Start());
  EXPECT_EQ(host_.shownSelected, 0);
}

TEST_F(StartUpTest, MissingSettingsFileEndsTheRunAfterTheSplashCloses) {
  AddConfig("Demo");
  // No ini is written, so the run ends with the warning only after the splash has closed.
  EXPECT_FALSE(Start());
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].kind, "warning");
  EXPECT_EQ(ui_.boxes[0].text, kNoSettings);
  EXPECT_EQ(host_.events.back(), "close splash");
  EXPECT_TRUE(posted_.PendingMessages().empty());
}

TEST_F(StartUpTest, MissingCatalogFolderIsReportedAndTheRunEndsWithoutSettings) {
  AddConfig("Demo");
  // The catalog folder is pointed at a path that does not exist: a catalog message comes first,
  // the missing-settings warning last, and the registry database is still opened.
  store_.WriteString(kList + "\\Demo", "KVFCatalogDir", (dir_ / "nowhere").string());
  EXPECT_FALSE(Start());
  ASSERT_GE(ui_.boxes.size(), 2u);
  EXPECT_NE(ui_.boxes[0].text.find("Каталог фурнитуры не найден"), std::string::npos) << ui_.boxes[0].text;
  EXPECT_EQ(ui_.boxes.back().text, kNoSettings);
  EXPECT_TRUE(dm_.DB_Registry()) << "the registry still opened";
}

TEST_F(StartUpTest, DamagedSettingValueIsShownAndTheFileIsNeverWritten) {
  AddConfig("Demo");
  // NDSTax holds text that is not a number.
  const std::string ini = "[Firm]\r\nName=Demo\r\n[Tax]\r\nNDSTax=восемнадцать\r\n";
  WriteIni(ini);
  EXPECT_TRUE(Start()) << "the program goes on";
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_NE(ui_.boxes[0].text.find("NDSTax"), std::string::npos);
  EXPECT_TRUE(posted_.PendingMessages().empty());
  // FinishRun must leave the ini unchanged, byte for byte.
  FinishRun(host_.main.get(), context_);
  EXPECT_EQ(ReadAll(catalog_.Dir() / "KVFurniture.ini"), ini);
}

TEST_F(StartUpTest, SettingsAndTheTemporaryFolderSurviveARestart) {
  AddConfig("Demo");
  WriteIni("[Firm]\r\nName=Demo\r\n[PriceGroupNames]\r\n1=Retail\r\n");
  ASSERT_TRUE(Start());
  setup_.Firm.Name = "ООО Окна";
  setup_.AutoReg = false;
  host_.view.mainState = 2;
  // FinishRun saves the changed settings and main window state into the store file.
  FinishRun(host_.main.get(), context_);

  TConfigStore reread(dir_ / "registry.json");
  TkvfSetup again;
  // The store is reread from the same file into a fresh setup; any problem Load reports through
  // the callback fails the test.
  ASSERT_TRUE(again.Load(config_, reread, [](const std::string& p) { ADD_FAILURE() << p; }));
  EXPECT_EQ(again.Firm.Name, "ООО Окна");
  EXPECT_FALSE(again.AutoReg);
  EXPECT_EQ(again.MainWinState, 2);
  // The ini entry 1= becomes element 0.
  EXPECT_EQ(again.PriceGroupNames[0], "Retail");
  EXPECT_EQ(ReadLastTempDir(reread), config_.TempDir);
  EXPECT_FALSE(dm_.DB_Catalog()) << "the databases are closed at the end";
}

TEST(OpenConfigStore, DamagedFileIsReportedAndLeftAlone) {
  test::TTempDir dir;
  test::TScriptedUi ui;
  const auto file = dir / "registry.json";
  std::ofstream(file) << "{ damaged";
  EXPECT_EQ(OpenConfigStore(file.string()), nullptr);
  ASSERT_EQ(ui.boxes.size(), 1u);
  // rfind with position 0 checks that the message starts with this text.
  EXPECT_EQ(ui.boxes[0].text.rfind("Ошибка чтения системного реестра!\r\n(", 0), 0u) << ui.boxes[0].text;
  // The damaged file is left unchanged.
  EXPECT_EQ(ReadAll(file), "{ damaged");
}

}  // namespace
}  // namespace kvf
