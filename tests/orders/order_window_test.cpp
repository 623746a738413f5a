// The order window's logic on the demo catalog with a registry in a temporary
// folder: new positions through both dialogs, saving under the number, the
// registry checks, moves, recalculation and the close question.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sqlite3.h>
#include <sstream>

#include "storage/database.h"
#include "catalog/dm.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/spec_stream.h"
#include "core/setup.h"
#include "engine/furn_comp.h"
#include "engine/set_furn.h"
#include "orders/last_number.h"
#include "orders/new_position.h"
#include "orders/order_window.h"
#include "orders/registry.h"
#include "support/demo_catalog.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// The text repeated `n` times ("Ж" is one letter of two bytes).
std::string Repeat(const std::string& text, int n) {
  // Used to build a customer name of 45 letters, over the 40-letter limit, while its byte count is
  // twice that.
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

namespace fs = std::filesystem;

// Answers the order window's dialogs: a figure for the new position, a main
// complect for the fittings, and a save name.
class TScriptedHost : public TOrderWindowHost {
 public:
  // Must be set before any fittings dialog runs: RunFittingsDialog dereferences it.
  TkvfSetup* setup = nullptr;
  int figure = 0;
  std::string complect = "DK-L";
  std::string rightComplect;  // for two sashes, the right one's
  // When set, RunFittingsDialog returns false, which the window treats as a cancelled dialog.
  bool cancelFittings = false;
  // Empty stands for a cancelled Save As: SaveThroughFrame then returns false without saving.
  std::optional<std::string> saveName;
  // Every message the window posts, in order, so tests can check which dialog or recalculation it
  // asked for.
  std::vector<int> posted;
  // Set after the window is built, because the window needs the host first; SaveThroughFrame calls
  // back into it.
  TOrderWindow* window = nullptr;
  // "Размеры позиции": what the user types into the dialog opened on the position.
  std::function<void(TNewPosition&)> typeSizes;
  // Counts every fittings dialog, cancelled ones included, since the increment comes before the
  // cancel check.
  int fittingsRuns = 0;

  // Opens the new-position dialog for kind 0 with the scripted figure; Apply's result tells the
  // window whether the position was built.
  bool RunPositionDialog(TkvfOrder& order, TkvfConstruction& position) override {
    TNewPosition dialog(order, 0);
    dialog.SetFigure(figure);
    return dialog.Apply(order, position);
  }
  // The dialog opens on the position's current sizes; a missing typeSizes is taken as Cancel, and
  // NeedsFittings tells the window whether the fittings dialog must follow.
  bool RunSizesDialog(TkvfOrder& order, TkvfConstruction& position, const TOutlineParams& sizes,
                      bool& needsFittings) override {
    TNewPosition dialog(position, sizes);
    if (!typeSizes) return false;  // Cancel
    typeSizes(dialog);
    if (!dialog.Apply(order, position)) return false;
    needsFittings = dialog.NeedsFittings();
    return true;
  }
  bool RunFittingsDialog(TkvfConstruction& position) override {
    ++fittingsRuns;
    if (cancelFittings) return false;
    TSetFurnController dialog(&position, *setup);
    dialog.SetSlot(TSlot::Complect, complect);
    // For two sashes the dialog is switched to the second sash, index 1, before its complect is
    // set.
    if (!rightComplect.empty()) {
      dialog.SwitchSash(1);
      dialog.SetSlot(TSlot::Complect, rightComplect);
    }
    // Ok's result tells the window whether the choice was accepted and priced.
    return dialog.Ok();
  }
  // Always changes the tax and reports a price change, so the window warns and posts a
  // recalculation.
  bool RunPropertiesDialog(TkvfOrder& order, bool& priceChanged) override {
    order.FNDSTax = 20;
    priceChanged = true;
    return true;
  }
  std::optional<std::string> ChooseSaveName(const std::string&) override { return saveName; }
  // Saves only when a name was given, and then through the window's own SaveOrder with that name.
  bool SaveThroughFrame(bool) override { return saveName && window->SaveOrder(*saveName); }
  void Post(int message) override { posted.push_back(message); }
};

// Reads the file's bytes unchanged, for comparing with what a save left on disk.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OrderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry lives in the temporary server folder, so registrations from one test never
    // reach another.
    catalog_.DM().ConnectDatabase("KMDB_Registry", dir_ / "server" / "Registry");
    config_.ServerDir = (dir_ / "server").string();
    // Fills the derived folders, among them OrdersDir, from ServerDir; the saving tests rely on
    // OrdersDir.
    DeriveFolders(config_);
    setup_.DefProfSys = "P70";
    setup_.DefFurnSys = "1200";
    setup_.DefHandle = "HW-STD";
    setup_.DefFalzType = 101;
    setup_.DefStulpFalzType = 301;
    setup_.DefFlugelType = 401;
    setup_.DefDornType = 201;
    setup_.DefProfWidth = setup_.DefProfThickness = 70;
    setup_.CurCurrency = 1;
    // With AutoReg on, a successful save also registers the order's number.
    setup_.AutoReg = true;
    host_.setup = &setup_;
    // Built after the settings are filled, so the new order the window starts with takes them.
    window_ = std::make_unique<TOrderWindow>(host_, config_, setup_, (dir_ / "prog").string());
    host_.window = window_.get();
    window_->Activate();
  }
  // setup_ refers to the process-wide settings, so they are reset for the next test.
  void TearDown() override { setup_ = TkvfSetup(); }
  TkvfOrder& Order() { return window_->Order(); }
  void AddPositions(int n) {
    // The last message box text is printed so a failed add shows the engine's reason.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(window_->NewPosition()) << (ui_.boxes.empty() ? "" : ui_.boxes.back().text);
  }
  std::vector<std::string> PosNos() {
    std::vector<std::string> r;
    for (const auto& p : Order().Positions) r.push_back(p->FPosNo);
    return r;
  }

  // Declared before window_, so the catalog is built before the window and outlives it, since
  // members are destroyed in reverse order.
  test::TDemoCatalog catalog_;
  test::TTempDir dir_;
  test::TScriptedUi ui_;
  TkvfConfig config_;
  TkvfSetup& setup_ = kvf::Setup();  // the engine prices in the process-wide context
  TScriptedHost host_;
  std::unique_ptr<TOrderWindow> window_;
};

TEST_F(OrderWindowTest, NewOrderTakesTheSettingsAndPositionsAreNumberedInTurn) {
  EXPECT_EQ(Order().FFurnSys, "1200");
  EXPECT_EQ(Order().FFurnColor, "WH") << "the system's base colour";
  EXPECT_EQ(Order().FCurrencyID, 1);
  EXPECT_FALSE(Order().FCurrencyRates.empty());
  EXPECT_TRUE(window_->IsNew());
  // A new order with no changes counts as saved: closing it loses nothing.
  EXPECT_TRUE(window_->IsSaved());
  EXPECT_EQ(window_->FileName(), "NewOrder.kfo370");
  AddPositions(3);
  EXPECT_EQ(PosNos(), (std::vector<std::string>{"001", "002", "003"}));
  EXPECT_FALSE(window_->IsSaved());
  // The selection follows the last added position: three adds leave index 2.
  EXPECT_EQ(window_->SelIndex(), 2);
  const TPositionRow row = window_->Row(0);
  EXPECT_EQ(row.width, "700");
  EXPECT_EQ(row.height, "1400");
  EXPECT_EQ(row.name, "Окно: Комплект стандартный");
  EXPECT_NE(row.price.find(" RUB"), std::string::npos) << row.price;
  const auto info = window_->ConstructionInfo(0);
  ASSERT_GE(info.size(), 8u);
  EXPECT_EQ(info[0], "Фурнитура: Korvane Комфорт");

  // A cancelled fittings dialog means no position is added, so the count stays at 3.
  host_.cancelFittings = true;  // a position whose fittings dialog is cancelled is not added
  EXPECT_FALSE(window_->NewPosition());
  EXPECT_EQ(Order().Count(), 3);
}

TEST_F(OrderWindowTest, FigureGivesTheSashLayout) {
  // Pairs of figure and the sash layout it must produce.
  for (const auto& [figure, layout] : {std::pair{0, 2}, {1, 1}, {2, 0}, {3, 2}, {7, 2}}) {
    SCOPED_TRACE(figure);
    TkvfOrder order;
    auto position = order.NewPosition();
    TNewPosition dialog(order, 0);
    dialog.SetFigure(figure);
    ASSERT_TRUE(dialog.Apply(order, *position));
    EXPECT_EQ(position->FSashLayout, layout);
  }
}

TEST_F(OrderWindowTest, NewPositionDialogCouplesItsSizes) {
  TkvfOrder order;
  TNewPosition d(order, 1);  // a door: 900 x 2100
  EXPECT_EQ(d.posNo, "001");
  d.SetFigure(2);
  EXPECT_EQ(d.name, "Дверь с порогом: Комплект штульповый");
  EXPECT_EQ(d.B, 900);
  // A two-sash door splits its width evenly: 900 / 2 = 450 each.
  EXPECT_EQ(d.X, 450);
  EXPECT_EQ(d.Y, 450);
  // Setting one sash's width sets the other to the rest: 900 − 300 = 600, then 900 − 200 = 700.
  d.SetX(300);
  EXPECT_EQ(d.Y, 600);
  d.SetY(200);
  EXPECT_EQ(d.X, 700);
  d.SetB(1000);
  EXPECT_EQ(d.X, 500);
  EXPECT_EQ(d.Y, 500) << "both sashes follow B: the widths add up to it";
  // Sizes that do not add up are refused, naming the fields, and build nothing.
  auto position = order.NewPosition();
  d.SetY(300);
  // Assigned directly, so the coupling is skipped and X + Y = 900 no longer equals B = 1000.
  d.X = 600;  // typed without the coupling (as a spin box may leave it)
  EXPECT_FALSE(d.Apply(order, *position));
  EXPECT_NE(ui_.boxes.back().text.find("X + Y (600 + 300) должно быть равно B (1000)"), std::string::npos)
      << ui_.boxes.back().text;
  // Through the setter the coupling holds again: 1000 − 600 = 400.
  d.SetX(600);
  EXPECT_EQ(d.Y, 400);
  EXPECT_TRUE(d.Apply(order, *position));
  d.SetFigure(7);
  EXPECT_FLOAT_EQ(d.R, 450);
  EXPECT_TRUE(d.REnabled());
  EXPECT_FALSE(d.YEnabled());
  d.SetX(600);  // above B / 2: capped
  EXPECT_EQ(d.X, 450);
  d.SetX(150);
  // R = (c² / 4 + h²) / (2h) = (900² / 4 + 150²) / 300 = 225000 / 300 = 750.
  EXPECT_NEAR(d.R, 750, 0.1) << "rise 150 over a chord of 900";
  d.SetR(100);
  // The lower bound is applied by LeaveR: with a chord of 900 no radius can be below 450, the
  // half-circle.
  d.LeaveR();
  EXPECT_FLOAT_EQ(d.R, 450) << "a radius below half the chord is raised";
}

TEST_F(OrderWindowTest, TheTitleNamesTheOrderNotItsPath) {
  const std::string file = fs::path(window_->FileName()).filename().string();
  EXPECT_EQ(window_->Title(), file) << "no number yet: the file's name, never its folders";
  Order().FOrderNo = "ДЕМО-10";
  EXPECT_EQ(window_->Title(), "Заказ № ДЕМО-10");
  Order().FCustomer = "ООО «Окна»";
  EXPECT_EQ(window_->Title(), "Заказ № ДЕМО-10 — ООО «Окна»");
}

TEST_F(OrderWindowTest, SavingChecksTheNumberAndKeepsFilesInTheOrdersFolder) {
  AddPositions(1);
  // Without an order number nothing is saved, and the properties dialog is posted so the user can
  // give one.
  EXPECT_FALSE(window_->SaveOrder("/elsewhere/x.kfo370"));
  EXPECT_EQ(ui_.boxes.back().text, "Не указан номер заказа!");
  EXPECT_EQ(host_.posted, std::vector<int>{UM_INITDOCUMENT});

  Order().FOrderNo = "A-1";
  // The path names another folder; only the file name is kept and the file goes into OrdersDir.
  ASSERT_TRUE(window_->SaveOrder((dir_ / "elsewhere" / "A-1.kfo370").string()));
  const std::string inOrders = (fs::path(config_.OrdersDir) / "A-1.kfo370").string();
  EXPECT_EQ(window_->FileName(), inOrders) << "Save As writes into the orders folder";
  EXPECT_TRUE(fs::exists(inOrders));
  EXPECT_FALSE(window_->IsNew());
  EXPECT_TRUE(window_->IsSaved());
  // Looked up in lower case, yet found: the registry matches numbers ignoring case.
  EXPECT_TRUE(FindRegisteredOrder("a-1").has_value()) << "registered on saving (AutoReg)";
  const std::string lon = ReadAll(LastNumberFile(config_.OrdersDir, ""));
  // One byte holding the length 3, the number's text, then zeros up to 30 bytes after the length
  // byte.
  EXPECT_EQ(lon, std::string("\x03" "A-1") + std::string(27, '\0'));
  EXPECT_TRUE(window_->SaveOrder()) << "its own registered number is allowed";

  // A second new order under the registered number is refused and opens the properties.
  TScriptedHost other;
  other.setup = &setup_;
  // A second window on the same registry, with its own host so its posted messages are kept apart.
  TOrderWindow second(other, config_, setup_, "");
  second.Order().FOrderNo = "a-1";
  EXPECT_FALSE(second.SaveOrder("/x/B.kfo370"));
  EXPECT_NE(ui_.boxes.back().text.find("Заказ с номером a-1 был зарегистрирован"), std::string::npos);
  EXPECT_EQ(other.posted, std::vector<int>{UM_INITDOCUMENT});
}

TEST_F(OrderWindowTest, ASaveTheRegistryCannotTakeLeavesNoFileAndTheOrderUnsaved) {
  AddPositions(1);
  const fs::path file = fs::path(config_.OrdersDir) / "L-1.kfo370";
  Order().FOrderNo = "L-1";
  // 45 letters of two bytes each; the limit and the message count letters, not bytes.
  Order().FCustomer = Repeat("Ж", 45);
  EXPECT_FALSE(window_->SaveOrder("L-1.kfo370"));
  EXPECT_EQ(ui_.boxes.back().text, "Заказ не сохранен!\r\nЗаказчик: не более 40 символов (введено 45)");
  EXPECT_EQ(host_.posted, std::vector<int>{UM_INITDOCUMENT}) << "the properties open";
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(window_->IsSaved());

  // Another program holds the registry's write lock past the wait.
  Order().FCustomer = "ООО Окна";
  // A second connection to the registry file; BEGIN IMMEDIATE takes the write lock and holds it
  // until the rollback below.
  TDatabase other(catalog_.DM().DB_Registry()->File(), false);
  other.Exec("BEGIN IMMEDIATE");
  // A short busy wait, so the save gives up quickly on the held lock and reports it.
  sqlite3_busy_timeout(catalog_.DM().DB_Registry()->Handle(), 50);
  EXPECT_FALSE(window_->SaveOrder("L-1.kfo370"));
  EXPECT_NE(ui_.boxes.back().text.find("Реестр заказов ("), std::string::npos) << ui_.boxes.back().text;
  EXPECT_FALSE(fs::exists(file)) << "no unregistered file";
  // Still new: a failed save keeps the old file name and state.
  EXPECT_TRUE(window_->IsNew());
  other.Exec("ROLLBACK");

  // A file of the number that no row names is replaced only when the user agrees.
  fs::create_directories(file.parent_path());
  { std::ofstream(file) << "чужой файл"; }
  // Answer 0, No, to the overwrite question leaves the other file's content as it was.
  ui_.answers = {0};
  EXPECT_FALSE(window_->SaveOrder("L-1.kfo370"));
  EXPECT_EQ(ui_.boxes.back().text, "Файл " + file.string() + " уже существует! Переписать поверх?");
  EXPECT_EQ(ReadAll(file), "чужой файл");
  ui_.answers = {1};
  ASSERT_TRUE(window_->SaveOrder("L-1.kfo370"));
  EXPECT_TRUE(window_->IsSaved());
  EXPECT_TRUE(FindRegisteredOrder("L-1").has_value());
}

TEST_F(OrderWindowTest, ANewNumberRenamesTheFileOnlyWhenTheUserAgrees) {
  AddPositions(1);
  Order().FOrderNo = "A-1";
  ASSERT_TRUE(window_->SaveOrder("A-1.kfo370"));
  const fs::path orders = config_.OrdersDir;
  // First with No: the number becomes A-2 but the file stays A-1. Then with OK: the number A-3
  // renames A-1 to A-3.
  for (const int answer : {0, 1}) {
    SCOPED_TRACE(answer ? "OK" : "Cancel");
    Order().FOrderNo = answer ? "A-3" : "A-2";
    ui_.answers = {answer};
    // The frame's path points elsewhere; the file still lands in OrdersDir under the order's name.
    host_.saveName = (fs::path("/anywhere") / (Order().FOrderNo + ".kfo370")).string();
    ASSERT_TRUE(window_->SaveOrder());
    EXPECT_EQ(ui_.boxes.back().text, "Изменился номер заказа. Переименовать файл согласно нового номера?");
    EXPECT_EQ(window_->FileName(), (orders / (answer ? "A-3.kfo370" : "A-1.kfo370")).string());
    EXPECT_TRUE(fs::exists(window_->FileName()));
  }
  EXPECT_FALSE(fs::exists(orders / "A-1.kfo370")) << "renamed, not copied";
  EXPECT_TRUE(FindRegisteredOrder("A-3").has_value());
  EXPECT_FALSE(FindRegisteredOrder("A-1").has_value()) << "the row followed the renumbered order";
  EXPECT_EQ(ReadLastOrderNumber(config_.OrdersDir, ""), "A-3");
}

TEST_F(OrderWindowTest, AFileOpenedElsewhereMovesIntoTheOrdersFolderOnSave) {
  AddPositions(1);
  Order().FOrderNo = "B-7";
  const fs::path outside = dir_ / "outside" / "b7.kfo370";
  fs::create_directories(outside.parent_path());
  // Written straight to disk, bypassing the window, so the file starts outside OrdersDir.
  Order().SaveToFile(outside.string());
  ASSERT_TRUE(window_->OpenOrder(outside.string()));
  EXPECT_TRUE(window_->IsSaved());
  ASSERT_TRUE(window_->SaveOrder());
  EXPECT_EQ(window_->FileName(), (fs::path(config_.OrdersDir) / "b7.kfo370").string());
  // The file is moved into OrdersDir, not copied.
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(OrderWindowTest, DragMovesAndIncludeAll) {
  AddPositions(4);
  // Moving keeps each position's number: 001 goes from index 0 to 2, giving 002 003 001 004; then
  // 004 moves from index 3 to 1.
  window_->MovePosition(0, 2);
  EXPECT_EQ(PosNos(), (std::vector<std::string>{"002", "003", "001", "004"}));
  window_->MovePosition(3, 1);
  EXPECT_EQ(PosNos(), (std::vector<std::string>{"002", "004", "003", "001"}));
  // The toggle follows the first position's state: included means all get excluded, and the next
  // toggle includes all.
  window_->ToggleAllIncluded();  // the first is included: all excluded
  EXPECT_FALSE(Order().HasIncluded());
  // With nothing included, printing is disabled.
  EXPECT_FALSE(window_->States().print);
  window_->ToggleAllIncluded();
  EXPECT_EQ(Order().IncludedCount(), 4);
  // The leading space does not stop the match; 003 sits at index 2 after the moves.
  EXPECT_TRUE(window_->Find(" 003"));
  EXPECT_EQ(window_->SelIndex(), 2);
  EXPECT_FALSE(window_->Find("999"));
  // A part of the number or the name, ignoring case; repeated, the next match, then from the top.
  EXPECT_TRUE(window_->Find("4"));
  EXPECT_EQ(window_->SelIndex(), 1) << "\"4\" finds 004";
  Order().Positions[0]->FName = "Кухня";
  Order().Positions[3]->FName = "Летняя кухня";
  // The search starts after the selected index 1, so Летняя кухня at index 3 comes before Кухня at
  // index 0; FindNext then wraps to index 0.
  EXPECT_TRUE(window_->Find("КУХ"));
  EXPECT_EQ(window_->SelIndex(), 3);
  EXPECT_TRUE(window_->FindNext());
  EXPECT_EQ(window_->SelIndex(), 0) << "from the top again";
}

TEST_F(OrderWindowTest, RecalcStopsAtAFailingPositionAndRestoresIt) {
  AddPositions(3);
  // An article the catalog lacks, so pricing the second position fails.
  TkvfFurnComp& broken = *Order().Positions[1]->FFlugel1->FComplement;
  broken.Items.push_back({});
  broken.Items.back().FArticle = "NO-SUCH-ARTICLE";
  broken.Items.back().FCount = 1;
  const TMoney before = Order().Positions[1]->FPrice;
  // Answer 1 lets the recalculation go ahead; it stops at 002 and restores that position's price
  // and complement.
  ui_.answers = {1};
  EXPECT_FALSE(window_->Recalc());
  EXPECT_NE(ui_.boxes.back().text.find("[Позиция: 002]"), std::string::npos) << ui_.boxes.back().text;
  EXPECT_EQ(Order().Positions[1]->FPrice, before);
  EXPECT_EQ(Order().Positions[1]->FFlugel1->FComplement->Items.back().FArticle, "NO-SUCH-ARTICLE")
      << "restored as it was";
  ui_.answers = {0};
  EXPECT_FALSE(window_->Recalc()) << "cancelled";
}

TEST_F(OrderWindowTest, PropertiesWarnAndPostTheRecalculation) {
  AddPositions(1);
  // The host reports a price change, so the window warns and posts a recalculation instead of
  // running it here.
  window_->Properties();
  EXPECT_EQ(ui_.boxes.back().kind, "warning");
  EXPECT_EQ(host_.posted, std::vector<int>{UM_RECALC});
}

TEST_F(OrderWindowTest, MergedAndPastedPositionsTakeTheNextFreeNumber) {
  AddPositions(2);
  const auto file = dir_ / "other.kfo370";
  {
    TkvfOrder other;
    for (int i = 0; i < 2; ++i) {
      auto p = other.NewPosition();
      // Copies of the window's own positions; the first keeps a number already taken in the
      // window, while the second is given a free one, 777.
      p->CopyFrom(*Order().Positions[static_cast<size_t>(i)]);
      p->FName = "из файла " + std::to_string(i);
      other.Positions.push_back(std::move(p));
    }
    other.Positions[1]->FPosNo = "777";
    other.SaveToFile(file.string());
  }
  EXPECT_EQ(window_->MergeFromFile(file.string()), 2);
  // The taken number is replaced by the next free one, 003; the free 777 is kept.
  EXPECT_EQ(PosNos(), (std::vector<std::string>{"001", "002", "003", "777"}));
  EXPECT_EQ(Order().Positions[2]->FName, "из файла 0");
  EXPECT_EQ(ui_.boxes.back().text, "Для корректной работы необходимо пересчитать заказ!");
  EXPECT_EQ(host_.posted, std::vector<int>{UM_RECALC});
  // A missing file gives −1 and leaves the order as it was.
  EXPECT_EQ(window_->MergeFromFile((dir_ / "missing.kfo370").string()), -1);
  EXPECT_EQ(Order().Count(), 4);

  // The copied positions are 001 and 777; CanPaste is static, so any window can paste them.
  window_->CopyPositions({0, 3});
  ASSERT_TRUE(TOrderWindow::CanPaste());
  TScriptedHost otherHost;
  otherHost.setup = &setup_;
  TOrderWindow second(otherHost, config_, setup_, "");
  // In the empty second order both numbers are free and kept.
  EXPECT_EQ(second.PastePositions(), 2);
  EXPECT_EQ(second.Order().Positions[0]->FPosNo, "001") << "free in the other order";
  EXPECT_EQ(second.Order().Positions[1]->FPosNo, "777");
  EXPECT_EQ(second.Order().Positions[1]->FPrice, Order().Positions[3]->FPrice);
  // Both numbers are taken here, so each gets the next above the highest: 001 becomes 778 and 777
  // becomes 779.
  EXPECT_EQ(window_->PastePositions(), 2);
  EXPECT_EQ(PosNos().back(), "779");
}

// A position's figure and sizes read back from its outlines are what built it.
TEST_F(OrderWindowTest, OutlinesGiveBackTheFigureAndSizesThatBuiltThem) {
  struct TCase {
    int figure, b, h, x, y;
    float r;
  };
  for (const TCase& c : {TCase{0, 700, 1400, 0, 0, 0}, TCase{1, 1400, 1500, 600, 800, 0}, TCase{2, 1300, 1400, 650, 650, 0},
                         TCase{3, 800, 1400, 900, 0, 0}, TCase{4, 800, 1400, 500, 0, 0}, TCase{5, 900, 900, 0, 0, 0},
                         TCase{6, 900, 800, 0, 0, 0}, TCase{7, 1000, 1500, 0, 0, 500}, TCase{7, 1200, 1600, 200, 0, 1000}}) {
    SCOPED_TRACE(::testing::Message() << "figure " << c.figure << ", B " << c.b << ", X " << c.x);
    TkvfOrder order;
    auto position = order.NewPosition();
    TNewPosition dialog(order, 0);
    dialog.SetFigure(c.figure);
    dialog.B = c.b;
    dialog.H = c.h;
    dialog.X = c.x;
    dialog.Y = c.y;
    dialog.R = c.r;
    ASSERT_TRUE(dialog.Apply(order, *position)) << ui_.boxes.back().text;
    // Rebuilds figure and sizes from the position's outlines alone, with no record of the dialog's
    // values.
    const auto read = OutlineParamsOf(*position);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Figure, c.figure);
    EXPECT_EQ(read->B, c.b);
    EXPECT_EQ(read->H, c.h);
    EXPECT_EQ(read->X, c.x);
    EXPECT_EQ(read->Y, c.y);
    EXPECT_FLOAT_EQ(read->R1, c.r);
  }
}

TEST_F(OrderWindowTest, SizesChangeOnACopyThatKeepsTheFittingsChoice) {
  AddPositions(2);
  window_->Select(0);
  // A note that must survive the resize, since the resize works on a copy of the position.
  Order().Positions[0]->FNote = {"замер 12.12"};
  const TMoney before = Order().Positions[0]->FPrice;
  // Stands for the user in the sizes dialog and checks that it opened on the position's own
  // values.
  host_.typeSizes = [](TNewPosition& d) {
    EXPECT_EQ(d.Title(), "Размеры позиции");
    EXPECT_EQ(d.Figure(), 0);
    EXPECT_EQ(d.B, 700) << "opened on the position's own sizes";
    d.SetB(900);
    d.H = 1700;
  };
  ASSERT_TRUE(window_->ResizePosition()) << (ui_.boxes.empty() ? "" : ui_.boxes.back().text);
  const TkvfConstruction& p = *Order().Positions[0];
  EXPECT_EQ(window_->Row(0).width, "900");
  EXPECT_EQ(window_->Row(0).height, "1700");
  EXPECT_EQ(p.FFlugel1->FComplement->FComplect, "DK-L") << "the same choice";
  EXPECT_EQ(p.FNote, std::vector<std::string>{"замер 12.12"}) << "nothing else of the position is lost";
  EXPECT_NE(p.FPrice, before) << "recalculated for the new size";
  // Both runs came from AddPositions; the resize kept the sash count and did not open the dialog.
  EXPECT_EQ(host_.fittingsRuns, 2) << "no fittings dialog for the same number of sashes";
  EXPECT_FALSE(window_->IsSaved());

  // Sizes the engine refuses: the position stays as it was, the engine's words shown.
  const TMoney resized = p.FPrice;
  const size_t boxes = ui_.boxes.size();
  // A height the engine refuses: the box count grows by the engine's message and the row keeps
  // 1700.
  host_.typeSizes = [](TNewPosition& d) { d.H = 99000; };
  EXPECT_FALSE(window_->ResizePosition());
  EXPECT_GT(ui_.boxes.size(), boxes);
  EXPECT_EQ(window_->Row(0).height, "1700");
  EXPECT_EQ(Order().Positions[0]->FPrice, resized);
  host_.typeSizes = nullptr;  // Cancel
  EXPECT_FALSE(window_->ResizePosition());

  // Another number of sashes: the old choice does not fit, the fittings dialog follows.
  host_.typeSizes = [](TNewPosition& d) { d.SetFigure(2); };
  host_.complect = "DK-STULP-L";
  host_.rightComplect = "ST-P-R";
  ASSERT_TRUE(window_->ResizePosition()) << (ui_.boxes.empty() ? "" : ui_.boxes.back().text);
  EXPECT_EQ(host_.fittingsRuns, 3);
  EXPECT_EQ(Order().Positions[0]->FSashLayout, 0);
}

TEST_F(OrderWindowTest, SelectedPositionsAreDeletedTogetherAndOneUndoBringsThemBack) {
  AddPositions(5);
  ui_.answers = {1};
  // Indices given out of order still remove positions 005, 002 and 003 in one step, asked about as
  // three.
  ASSERT_TRUE(window_->DeletePositions({4, 1, 2}));
  EXPECT_EQ(ui_.boxes.back().text, "Удалить выбранные позиции (3)?");
  EXPECT_EQ(PosNos(), (std::vector<std::string>{"001", "004"}));
  EXPECT_TRUE(window_->States().undo);
  ASSERT_TRUE(window_->Undo());
  EXPECT_EQ(PosNos(), (std::vector<std::string>{"001", "002", "003", "004", "005"})) << "each back in its place";
  // The selection lands on the smallest restored index, 1.
  EXPECT_EQ(window_->SelIndex(), 1);

  // Without an index list, DeletePositions deletes the selected position and asks about one.
  window_->Select(3);
  ui_.answers = {1};
  ASSERT_TRUE(window_->DeletePositions());
  EXPECT_EQ(ui_.boxes.back().text, "Удалить позицию?");
  ui_.answers = {0};
  // Answer 0, No, deletes nothing, so the count stays at 4.
  EXPECT_FALSE(window_->DeletePositions({0, 1})) << "No deletes nothing";
  EXPECT_EQ(Order().Count(), 4);
  ASSERT_TRUE(window_->Undo());
  EXPECT_EQ(PosNos()[3], "004");

  ui_.answers = {1};
  // Clearing the order is a single step, undone at once back to five positions.
  ASSERT_TRUE(window_->ClearOrder());
  ASSERT_TRUE(window_->Undo());
  EXPECT_EQ(Order().Count(), 5);

  window_->CopyPositions({0});
  EXPECT_EQ(window_->PastePositions(), 1);
  ASSERT_TRUE(window_->Undo());
  EXPECT_EQ(Order().Count(), 5) << "the pasted position taken out again";

  // Changes are undone one after another, the last first.
  ui_.answers = {1};
  // Delete one, then add one: 4 + 1 = 5; two undos take back the add and then the delete.
  ASSERT_TRUE(window_->DeletePositions({0}));
  AddPositions(1);
  EXPECT_EQ(Order().Count(), 5);
  ASSERT_TRUE(window_->Undo());
  ASSERT_TRUE(window_->Undo());
  EXPECT_EQ(PosNos(), (std::vector<std::string>{"001", "002", "003", "004", "005"}));
}

// The order as a text: everything it holds, in its order.
std::string Dump(const TkvfOrder& order) {
  // FMaterial is appended after a separator, so a change to it also shows in the comparison.
  TSpecStream s;
  // SaveToStream is not const, while the order is only read here.
  const_cast<TkvfOrder&>(order).SaveToStream(s);
  return std::string(s.Bytes()) + "|" + std::to_string(order.FMaterial);
}

TEST_F(OrderWindowTest, EveryChangeIsUndoneToTheOrderAsItWasAndSavedFollowsFromWhatStands) {
  AddPositions(3);
  Order().Positions[0]->FName = "А";
  Order().Positions[1]->FName = "Б";
  Order().Positions[2]->FName = "В";
  // Leaves the positions in neither number nor name order, so the sort cases below really change
  // something.
  window_->MovePosition(2, 0);  // 003 001 002: sorting by number or by name changes the order
  Order().FOrderNo = "U-1";
  // This save fixes the content that every case must be undone back to.
  ASSERT_TRUE(window_->SaveOrder((dir_ / "U-1.kfo370").string()));
  const std::string file = window_->FileName();
  const std::string saved = Dump(Order());
  struct Case {
    const char* what;
    std::vector<int> answers;
    std::function<bool(TOrderWindow&)> change;
    bool changesContent = true;  // repricing at the same prices changes no value
  };
  const Case cases[] = {
      {"new position", {}, [](TOrderWindow& w) { return w.NewPosition(); }},
      {"fittings", {}, [&](TOrderWindow& w) {
         // A complect other than DK-L, so editing the fittings changes the position.
         host_.complect = "DK-R";
         w.Select(1);
         return w.EditPosition();
       }},
      {"sizes", {}, [&](TOrderWindow& w) {
         host_.typeSizes = [](TNewPosition& d) { d.H = 1500; };
         w.Select(2);
         return w.ResizePosition();
       }},
      {"delete two", {1}, [](TOrderWindow& w) { return w.DeletePositions({0, 2}); }},
      {"clear", {1}, [](TOrderWindow& w) { return w.ClearOrder(); }},
      {"paste", {}, [](TOrderWindow& w) {
         w.CopyPositions({0, 1});
         return w.PastePositions() == 2;
       }},
      {"merge", {}, [&](TOrderWindow& w) { return w.MergeFromFile(file) == 3; }},
      {"move", {}, [](TOrderWindow& w) {
         w.MovePosition(0, 2);
         return true;
       }},
      {"sort by number", {}, [](TOrderWindow& w) {
         w.SortByPosNo();
         return true;
       }},
      {"sort by name", {}, [](TOrderWindow& w) {
         w.SortByName();
         return true;
       }},
      {"include one", {}, [](TOrderWindow& w) {
         w.SetIncluded(1, false);
         return true;
       }},
      {"include all", {}, [](TOrderWindow& w) {
         w.ToggleAllIncluded();
         return true;
       }},
      {"recalc", {1}, [](TOrderWindow& w) { return w.Recalc(); }, false},
      {"properties", {}, [](TOrderWindow& w) {
         w.Properties();
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset each time, because the fittings case switched it to DK-R.
    host_.complect = "DK-L";
    ui_.answers.assign(c.answers.begin(), c.answers.end());
    ASSERT_TRUE(c.change(*window_)) << (ui_.boxes.empty() ? "" : ui_.boxes.back().text);
    // Recalculation at the same prices changes no content, yet it still counts as a change below.
    EXPECT_EQ(Dump(Order()) != saved, c.changesContent);
    EXPECT_FALSE(window_->IsSaved());
    EXPECT_TRUE(window_->States().undo);
    ASSERT_TRUE(window_->Undo());
    EXPECT_TRUE(Dump(Order()) == saved) << "as it was";
    // Saved status follows from the content standing after the undo, not from a flag kept since
    // the save.
    EXPECT_TRUE(window_->IsSaved()) << "back to what the file has";
  }

  // Several changes, undone in turn; a save in between moves what counts as saved.
  window_->SetIncluded(0, false);
  window_->SortByName();
  // The save moves the saved point to after the exclude and the sort.
  ASSERT_TRUE(window_->SaveOrder());
  window_->MovePosition(0, 1);
  EXPECT_FALSE(window_->IsSaved());
  ASSERT_TRUE(window_->Undo());
  EXPECT_TRUE(window_->IsSaved());
  ASSERT_TRUE(window_->Undo());
  // Undoing the sort leaves content that differs from the last save.
  EXPECT_FALSE(window_->IsSaved()) << "before the save";
  ASSERT_TRUE(window_->Undo());
  EXPECT_TRUE(Dump(Order()) == saved) << "as it was";

  // Only the last changes can be undone.
  for (size_t i = 0; i < TOrderWindow::kUndoDepth + 3; ++i) window_->ToggleAllIncluded();
  size_t undone = 0;
  while (window_->Undo()) ++undone;
  EXPECT_EQ(undone, TOrderWindow::kUndoDepth);
}

TEST_F(OrderWindowTest, AChangeThatFailsHalfWayIsTakenBackWhole) {
  AddPositions(2);
  // A properties dialog that changes the tax and the rates before it throws, leaving a half-made
  // change.
  struct TFailingHost : TScriptedHost {
    bool RunPropertiesDialog(TkvfOrder& order, bool&) override {
      order.FNDSTax = 5;
      order.FCurrencyRates.clear();
      throw EKvfError("курс не прочитан");
    }
  } failing;
  failing.setup = &setup_;
  TOrderWindow window(failing, config_, setup_, "");
  // Two rates are set first so that their restoration can be seen.
  window.Order().FCurrencyRates = {{1, 1.0f}, {2, 95.5f}};
  const float tax = window.Order().FNDSTax;
  window.Properties();
  // The exception's text is shown in a message box instead of escaping Properties.
  EXPECT_EQ(ui_.boxes.back().text, "курс не прочитан");
  EXPECT_EQ(window.Order().FNDSTax, tax);
  EXPECT_EQ(window.Order().FCurrencyRates.size(), 2u);
  // A failed change leaves nothing to undo.
  EXPECT_FALSE(window.CanUndo());
  EXPECT_TRUE(window.IsSaved()) << "nothing changed";
}

TEST_F(OrderWindowTest, CloseQuestion) {
  EXPECT_TRUE(window_->CanClose()) << "saved: no question";
  AddPositions(1);
  // The close question's answers: −1 is Cancel, 0 is No, 1 is Yes.
  ui_.answers = {-1};
  EXPECT_FALSE(window_->CanClose()) << "Cancel keeps the window";
  ui_.answers = {0};
  EXPECT_TRUE(window_->CanClose()) << "No closes without saving";
  Order().FOrderNo = "C-1";
  // The name the frame's Save As returns; with the number C-1 the file lands in OrdersDir.
  host_.saveName = "C-1.kfo370";
  ui_.answers = {1};
  EXPECT_TRUE(window_->CanClose()) << "Yes saves through the frame's Save As";
  EXPECT_TRUE(fs::exists(fs::path(config_.OrdersDir) / "C-1.kfo370"));
}

}  // namespace
}  // namespace kvf
