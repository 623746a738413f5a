// The selection window's logic: orders added from files and from the
// registry's marked rows, saving under the number, the list rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/configuration.h"
#include "core/setup.h"
#include "engine/order.h"
#include "orders/new_position.h"
#include "orders/selection_window.h"
#include "support/demo_catalog.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

// Scripted host for the window: the properties dialog always sets the number "В-1" and reports no
// change, the save-name chooser returns whatever saveName holds (nullopt declines), saving through
// the frame always fails, and every posted message is appended to posted in order.
class TScriptedSelectionHost : public TSelectionWindowHost {
 public:
  std::vector<int> posted;
  std::optional<std::string> saveName;
  bool RunPropertiesDialog(TkvfOrderSelection& s, bool& changed) override {
    s.FSelectionNo = "В-1";
    changed = false;
    return true;
  }
  std::optional<std::string> ChooseSaveName(const std::string&) override { return saveName; }
  bool SaveThroughFrame(bool) override { return false; }
  void Post(int message) override { posted.push_back(message); }
};

class SelectionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config().ServerDir = dir_.str();  // the items' references are read against the orders folder
    // DeriveFolders runs after ServerDir is set, so OrdersDir lands inside the temporary folder;
    // it is created because OrderFile writes there.
    DeriveFolders(Config());
    fs::create_directories(Config().OrdersDir);
  }
  // Config() is global, so it is reset to a default TkvfConfig to keep the temporary folder out of
  // later tests.
  void TearDown() override { Config() = TkvfConfig(); }
  // An order file with positions of the widths; the second one excluded when asked.
  std::string OrderFile(const std::string& no, std::vector<int> widths, bool excludeSecond = false) {
    TkvfOrder order;
    order.FOrderNo = no;
    for (int w : widths) {
      // Each width goes through TNewPosition with object type 0, as the new-position dialog would
      // build it, and Apply must succeed before the position is kept.
      auto p = order.NewPosition();
      TNewPosition d(order, 0);
      d.SetB(w);
      EXPECT_TRUE(d.Apply(order, *p));
      order.Positions.push_back(std::move(p));
    }
    // The Count() > 1 guard makes excludeSecond do nothing for a one-position file.
    if (excludeSecond && order.Count() > 1) order.Positions[1]->FIncluded = false;
    // The file is named after the number, so writing the same number again replaces the same file;
    // the first test relies on that.
    const std::string file = (fs::path(Config().OrdersDir) / (no + ".kfo370")).string();
    order.SaveToFile(file);
    return file;
  }

  test::TDemoCatalog catalog_;
  test::TTempDir dir_;
  test::TScriptedUi ui_;
  TkvfSetup setup_;
  TScriptedSelectionHost host_;
  // The window is built from host_ and setup_, so it is declared after them: members are
  // initialised in declaration order.
  TSelectionWindow window_{host_, Config(), setup_};
};

TEST_F(SelectionWindowTest, AddingAnOrderTwiceOverwritesItsItemsAndKeepsTheirInclusion) {
  const std::string a = OrderFile("A-1", {750, 700, 900}, true);
  // AddOrder returns 3 although the file's second position is excluded: every position is added
  // and marked included.
  EXPECT_EQ(window_.AddOrder(a), 3);
  auto& items = window_.Selection().Items;
  ASSERT_EQ(items.size(), 3u);
  for (const auto& item : items) EXPECT_TRUE(item->FIncluded) << "every position, included or not";
  EXPECT_EQ(items[0]->FOrderFile, "%A-1.kfo370");
  EXPECT_EQ(window_.Row(0).width, "750") << "a row just added";
  EXPECT_EQ(window_.Row(0, true).width, "750.0") << "a row refreshed after a change";

  window_.SetIncluded(1, false);
  // Same number, same path: file a is rewritten with a first width of 800.
  OrderFile("A-1", {800, 700, 900});
  // Re-adding a known file reports 3 but adds no rows; the rows are updated in place, so the
  // inclusion set by SetIncluded survives.
  EXPECT_EQ(window_.AddOrder(a), 3);
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->FWidth, 800) << "overwritten";
  EXPECT_FALSE(items[1]->FIncluded) << "the inclusion stays";
  EXPECT_FALSE(window_.IsSaved());
}

TEST_F(SelectionWindowTest, RegistryRowsWithAMissingFileAddTheRestAndNameIt) {
  const std::string a = OrderFile("A-1", {700, 800});
  window_.SetSourceRegistry(true);
  window_.Properties();
  EXPECT_EQ(host_.posted, std::vector<int>{UM_ADDREGORDERS});
  // The second pair points at a file that does not exist.
  window_.AddFromRegistry({{"A-1", a}, {"B-2", (dir_ / "gone.kfo370").string()}});
  EXPECT_EQ(window_.Selection().Count(), 2);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  // rfind with position 0 tests that the box text starts with the message naming B-2.
  EXPECT_EQ(ui_.boxes[0].text.rfind("Невозможно найти файл заказа № B-2!", 0), 0u);
  EXPECT_FALSE(window_.SourcePending());
}

TEST_F(SelectionWindowTest, SavingNeedsANumberAndRenamesOnlyWhenAsked) {
  window_.AddOrder(OrderFile("A-1", {700}));
  // No number yet: the save is refused, a box names the missing number and UM_INITDOCUMENT is
  // posted.
  EXPECT_FALSE(window_.SaveSelection((dir_ / "s.kfs370").string()));
  EXPECT_EQ(ui_.boxes.back().text, "Не указан номер заказа!");
  EXPECT_EQ(host_.posted, std::vector<int>{UM_INITDOCUMENT});
  window_.Selection().FSelectionNo = "В-1";
  ASSERT_TRUE(window_.SaveSelection((dir_ / "s.kfs370").string()));
  EXPECT_EQ(window_.FileName(), (dir_ / "s.kfs370").string()) << "Save As keeps the name as given";
  window_.Selection().FSelectionNo = "В-2";
  // The reply 1 is consumed by the box shown during this save; with it the file moves to the
  // chosen name and the old s.kfs370 is removed.
  ui_.answers = {1};
  host_.saveName = (dir_ / "В-2.kfs370").string();
  ASSERT_TRUE(window_.SaveSelection());
  EXPECT_EQ(window_.FileName(), *host_.saveName);
  EXPECT_FALSE(fs::exists(dir_ / "s.kfs370"));
  // With the reply -1 queued and the selection changed by ToggleAllIncluded, CanClose returns
  // false.
  ui_.answers = {-1};
  window_.ToggleAllIncluded();
  EXPECT_FALSE(window_.CanClose());
}

}  // namespace
}  // namespace kvf
