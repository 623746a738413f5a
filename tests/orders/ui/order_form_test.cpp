// The order window and its two dialogs on the demo catalog.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "core/configuration.h"
#include "core/setup.h"
#include "storage/database.h"
#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "engine/furn_comp.h"
#include "engine/set_furn.h"
#include "orders/registry_store.h"
#include "orders/ui/order_form.h"
#include "orders/ui/order_list_form.h"
#include "orders/ui/selection_form.h"
#include "catalog/ui/grid_view.h"
#include "catalog/ui/table_model.h"
#include "orders/ui/position_dialogs.h"
#include "support/demo_catalog.h"
#include "support/qt_app.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

class TTestFrame : public TDocumentFrame {
 public:
  // Four panels; SetStatusText indexes the vector directly, so the panel must be 0 to 3.
  std::vector<std::string> status = std::vector<std::string>(4);
  int changes = 0;
  bool SaveDocument(TDocumentWindow&) override { return false; }
  bool SaveDocumentAs(TDocumentWindow&) override { return false; }
  std::optional<std::string> ChooseSaveName(TDocumentWindow&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> ChooseOrderFile() override { return std::nullopt; }
  std::optional<TFileChoice> ChooseFiles(const TFileDialogSpec&) override { return std::nullopt; }
  bool OpenDocument(TDocKind, const std::string&) override { return false; }
  void SetStatusText(int panel, const std::string& text) override { status[static_cast<size_t>(panel)] = text; }
  void DocumentStateChanged() override { ++changes; }
};

class OrderFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // test::QtApp() is called before any widget is built.
    test::QtApp();
    // The registry database is connected inside the temporary folder, so registered orders stay
    // with the test.
    catalog_.DM().ConnectDatabase("KMDB_Registry", dir_ / "Registry");
    // config_ is a member, not the global Config(); DeriveFolders fills its folders from
    // ServerDir.
    config_.ServerDir = dir_.str();
    DeriveFolders(config_);
    // These defaults are codes of the demo catalog; AddPosition's fittings controller and the
    // properties dialog work from them.
    setup_.DefProfSys = "P70";
    setup_.DefFurnSys = "1200";
    setup_.DefHandle = "HW-STD";
    setup_.DefFalzType = 101;
    setup_.DefStulpFalzType = 301;
    setup_.DefFlugelType = 401;
    setup_.DefDornType = 201;
    setup_.DefProfWidth = setup_.DefProfThickness = 70;
    setup_.CurCurrency = 1;
    setup_.AutoReg = true;
    // The form is built and activated only after setup_ is filled, since it is given setup_ at
    // construction.
    form_ = std::make_unique<TOrderForm>(frame_, config_, setup_, dir_.str());
    form_->Activated();
  }
  void TearDown() override {
    // The form is destroyed first, while setup_ still holds the test values; setup_ is a reference
    // to the global Setup(), so it is then replaced with a default TkvfSetup.
    form_.reset();
    setup_ = TkvfSetup();
  }
  // A position as the two dialogs make it.
  void AddPosition(int figure, const char* left, const char* right = nullptr, int objectType = 0) {
    // objectType goes to TNewPosition (1 gives the door in the first test), figure selects the
    // shape, left is the first sash's complement and right, if given, the second sash's after
    // SwitchSash(1).
    TkvfOrder& order = form_->Logic().Order();
    auto position = order.NewPosition();
    TNewPosition dialog(order, objectType);
    dialog.SetFigure(figure);
    ASSERT_TRUE(dialog.Apply(order, *position));
    // The controller gets a raw pointer; the unique_ptr keeps ownership until the position is
    // moved into the order.
    TSetFurnController fittings(position.get(), setup_);
    fittings.SetSlot(TSlot::Complect, left);
    if (right) {
      fittings.SwitchSash(1);
      fittings.SetSlot(TSlot::Complect, right);
    }
    // On failure the last message box text is shown, and ASSERT returns from AddPosition before
    // the position is added to the order.
    ASSERT_TRUE(fittings.Ok()) << (ui_.boxes.empty() ? "" : ui_.boxes.back().text);
    order.Positions.push_back(std::move(position));
  }

  test::TDemoCatalog catalog_;
  test::TTempDir dir_;
  test::TScriptedUi ui_;
  TkvfConfig config_;
  // A reference to the global setup, shared with the code under test.
  TkvfSetup& setup_ = kvf::Setup();
  TTestFrame frame_;
  std::unique_ptr<TOrderForm> form_;
};

TEST_F(OrderFormTest, ListsThePositionsAndFollowsTheirChecksAndTitles) {
  // A window, a pair with a second sash, an arch, a trapezoid, a triangle and a door of object
  // type 1, in this row order.
  AddPosition(0, "DK-L");
  AddPosition(2, "DK-STULP-L", "ST-P-R");
  AddPosition(7, "DK-ARCH");
  AddPosition(3, "D-TRAP-A");
  AddPosition(5, "K-TRI");
  AddPosition(0, "DR-L", nullptr, 1);
  form_->Logic().Order().FOrderNo = "ДЕМО-1";
  form_->Logic().Order().FCustomer = "ООО «Окна»";
  form_->Refresh();
  QTreeWidget* list = form_->List();
  ASSERT_EQ(list->topLevelItemCount(), 6);
  // "[..]" heads the first column, the one whose click toggles all checks further down.
  EXPECT_EQ(list->headerItem()->text(0), "[..]");
  // Row 1 is the pair; column 2 shows its width.
  EXPECT_EQ(list->topLevelItem(1)->text(2), "700") << "both sashes of the default width";
  EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
  form_->resize(1000, 560);
  form_->show();
  const char* names[] = {"window", "pair", "arch", "trapezoid", "triangle", "door"};
  for (int i = 0; i < 6; ++i) {
    list->setCurrentItem(list->topLevelItem(i));
    test::Screenshot(*form_, QString("order_window_%1").arg(names[i]));
  }

  // Unchecking a row clears FIncluded of its position and marks the order unsaved.
  list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(form_->Logic().Order().Positions[1]->FIncluded);
  EXPECT_FALSE(form_->Logic().IsSaved());
  // The toggle looks at the first row: checked, so every row is unchecked; the second click checks
  // all 6 again.
  emit list->header()->sectionClicked(0);  // the first is checked: all unchecked
  EXPECT_FALSE(form_->Logic().Order().HasIncluded());
  EXPECT_FALSE(form_->Action("RecalcItem")->isEnabled() && form_->CommandStates().edit == false);
  // With no position included printing is disabled; it comes back once all 6 are included.
  EXPECT_FALSE(form_->CommandStates().print) << "nothing to print";
  emit list->header()->sectionClicked(0);
  EXPECT_EQ(form_->Logic().Order().IncludedCount(), 6);
  EXPECT_TRUE(form_->CommandStates().print);
  EXPECT_EQ(form_->CommandStates().saveAs, true);

  // the first row dragged onto the third: the positions follow
  const std::string first = form_->Logic().Order().Positions[0]->FPosNo;
  // The position number of row 0, kept just above, lets the move be followed by number rather than
  // by row.
  list->setCurrentItem(list->topLevelItem(0));
  QMimeData mime;
  // The drop point is the centre of row 2's rectangle in viewport coordinates; the mime data is
  // empty.
  QDropEvent drop(QPointF(list->visualItemRect(list->topLevelItem(2)).center()), Qt::MoveAction, &mime, Qt::LeftButton,
                  Qt::NoModifier);
  // as the view's viewport hands a drop to the window (Qt delivers real drops only during a drag)
  EXPECT_TRUE(static_cast<QObject*>(form_.get())->eventFilter(list->viewport(), &drop));
  // Row 0 dropped on row 2 moves its position to index 2 in the order.
  EXPECT_EQ(form_->Logic().Order().Positions[2]->FPosNo, first);
  EXPECT_EQ(list->currentItem(), list->topLevelItem(2)) << "the moved row stays selected";
}

TEST_F(OrderFormTest, NewPositionDialogForEveryFigure) {
  TkvfOrder& order = form_->Logic().Order();
  auto position = order.NewPosition();
  TSimplePosPropDlg dlg(order, *position, 0);
  dlg.show();
  // Figures 0 to 7 are each set through the scroll bar and read back from the dialog's logic.
  for (int figure = 0; figure <= 7; ++figure) {
    dlg.FigScroll()->setValue(figure);
    EXPECT_EQ(dlg.Logic().Figure(), figure);
    test::Screenshot(dlg, QString("new_position_figure_%1").arg(figure));
  }
  dlg.FigScroll()->setValue(1);
  // With figure 1 the two sash width edits are coupled: setting HXEdit to 500 makes HYEdit 200.
  dlg.Edit("HXEdit")->setValue(500);
  EXPECT_EQ(dlg.Edit("HYEdit")->value(), 200) << "the coupled width of the right sash";
  dlg.accept();
  // Accepting stores the chosen figure 1 as the sash layout.
  EXPECT_EQ(position->FSashLayout, 1);
}

TEST_F(OrderFormTest, SelectedRowsAreDeletedTogetherAndCtrlZBringsThemBack) {
  // Five single windows; rows 1, 2 and 4 are then selected.
  for (int i = 0; i < 5; ++i) AddPosition(0, "DK-L");
  form_->Refresh();
  QTreeWidget* list = form_->List();
  list->clearSelection();
  for (int row : {1, 2, 4}) list->topLevelItem(row)->setSelected(true);
  // CommandStates() is called before any action's isEnabled is read.
  form_->CommandStates();
  EXPECT_FALSE(form_->Action("UndoItem")->isEnabled()) << "nothing to undo yet";
  // The reply 1 answers the deletion question, whose text counts the 3 selected rows.
  ui_.answers = {1};
  form_->Action("DeletePosItem")->trigger();
  EXPECT_EQ(ui_.boxes.back().text, "Удалить выбранные позиции (3)?");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  form_->CommandStates();
  ASSERT_TRUE(form_->Action("UndoItem")->isEnabled());
  EXPECT_EQ(form_->Action("UndoItem")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  // One undo brings back all three deleted rows.
  form_->Action("UndoItem")->trigger();
  EXPECT_EQ(list->topLevelItemCount(), 5);
  EXPECT_EQ(list->contextMenuPolicy(), Qt::CustomContextMenu) << "the window's commands on the right button";
}

TEST_F(OrderFormTest, SizesDialogOpensOnThePositionAndRecalculatesIt) {
  AddPosition(0, "DK-L");
  TkvfOrder& order = form_->Logic().Order();
  // The position just added: 700 by 1400 with complement DK-L, priced when AddPosition applied it.
  TkvfConstruction& position = *order.Positions[0];
  const TMoney before = position.FPrice;
  const auto sizes = OutlineParamsOf(position);
  ASSERT_TRUE(sizes.has_value());
  {
    // With false the dialog stands alone; the braces destroy it before the position is checked.
    TSimplePosPropDlg dlg(order, position, *sizes, false);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Размеры позиции"));
    EXPECT_EQ(dlg.Edit("WidthEdit")->value(), 700);
    EXPECT_EQ(dlg.Edit("HeightEdit")->value(), 1400);
    dlg.Edit("WidthEdit")->setValue(900);
    dlg.show();
    test::Screenshot(dlg, "sizes_dialog");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << (ui_.boxes.empty() ? "" : ui_.boxes.back().text);
  }
  // Accepting wrote the new width back, recalculated the price and kept the complement.
  EXPECT_EQ(OutlineParamsOf(position)->B, 900);
  EXPECT_NE(position.FPrice, before);
  EXPECT_EQ(position.FFlugel1->FComplement->FComplect, "DK-L");
  // From the fittings dialog only the sizes are asked: the rest is that dialog's.
  TSimplePosPropDlg inside(order, position, *OutlineParamsOf(position), true);
  EXPECT_FALSE(inside.Edit("NumEdit")->isEnabled());
  EXPECT_TRUE(inside.Edit("HeightEdit")->isEnabled());
}

TEST_F(OrderFormTest, PropertiesDialogPages) {
  TkvfOrder& order = form_->Logic().Order();
  TOrderPropDlg dlg(order);
  dlg.show();
  auto* pages = dlg.findChild<QTabWidget*>();
  ASSERT_NE(pages, nullptr);
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    test::Screenshot(dlg, QString("order_properties_page_%1").arg(page));
  }
  EXPECT_EQ(dlg.Rates()->rowCount(), static_cast<int>(order.FCurrencyRates.size()));
  dlg.accept();  // no number: refused
  EXPECT_EQ(ui_.boxes.back().text, "Не указан номер заказа!");
  // Refused: the dialog stays shown.
  EXPECT_FALSE(dlg.isHidden());
  // The spaces around the number are trimmed when it is stored.
  dlg.Text("OrderNoEdit")->setText("  З-12 ");
  // What the registry cannot keep cannot be typed.
  dlg.Text("CustomerEdit")->insert(QString(45, QChar(0x416)));  // as if typed
  // The field holds at most 40 characters: 45 inserted, 40 kept.
  EXPECT_EQ(dlg.Text("CustomerEdit")->text().size(), 40);
  dlg.Text("CustomerEdit")->setText("ИП Петров");
  dlg.accept();
  EXPECT_EQ(order.FOrderNo, "З-12");
  EXPECT_EQ(order.FCustomer, "ИП Петров");
  // Accepting also copies the order's fittings system into the global defaults.
  EXPECT_EQ(setup_.DefFurnSys, order.FFurnSys) << "the order's choices become the defaults";

  // A longer value of an older file is kept in the field and named when OK is pressed.
  order.FObjectName = std::string(50, 'O');
  TOrderPropDlg older(order);
  older.show();
  older.accept();
  // The message gives the limit of 40 and the typed length of 50, and the dialog stays shown.
  EXPECT_EQ(ui_.boxes.back().text, "Объект: не более 40 символов (введено 50)");
  EXPECT_FALSE(older.isHidden());
}

TEST_F(OrderFormTest, RegistryWindowListsTheRegisteredOrders) {
  AddPosition(0, "DK-L");
  // Each turn saves the current order under its number and starts a new form for the next, so
  // three orders are registered.
  for (const char* no : {"A-1", "A-2", "B-7"}) {
    TkvfOrder& order = form_->Logic().Order();
    order.FCustomer = "ООО «Окна»";
    order.FObjectName = "Дом на Садовой";
    order.FOrderNo = no;
    ASSERT_TRUE(form_->Logic().SaveOrder(std::string(no) + ".kfo370"));  // registered on saving
    form_ = std::make_unique<TOrderForm>(frame_, config_, setup_, dir_.str());
    form_->Activated();  // the new order's rates are the pricing context
    // A position is added to the new order before it is saved on the next turn.
    AddPosition(0, "DK-L");
  }
  TOrderListForm registry(frame_, config_, setup_);
  registry.resize(820, 420);
  registry.show();
  // The grid shows the three registered orders and status panel 0 their count.
  EXPECT_EQ(registry.Grid().Model().rowCount(), 3);
  EXPECT_EQ(frame_.status[0], "Заказов: 3");
  // Each cost with its order's currency.
  const QString cost = registry.Grid().Model().data(registry.Grid().Model().index(0, 4)).toString();
  const std::string currency = GetCurrencyName(form_->Logic().Order().FCurrencyID);
  ASSERT_FALSE(currency.empty());
  EXPECT_TRUE(cost.endsWith(QString::fromStdString(" " + currency))) << cost.toStdString();
  const TDocCommandStates s = registry.CommandStates();
  EXPECT_TRUE(s.openRegistered && s.deleteRegistered && s.archive && s.registrate);
  EXPECT_FALSE(s.save);
  test::Screenshot(registry, "registry_window");
  registry.findChild<QTabWidget*>("PC")->setCurrentIndex(1);
  // The particulars page shows the current row, the first one, A-1.
  EXPECT_EQ(registry.findChild<QLineEdit*>("IDEdit")->text(), "A-1");
  test::Screenshot(registry, "registry_window_particulars");
  // A note typed on the particulars page is written into the registry when the list comes back.
  registry.findChild<QPlainTextEdit*>("Memo")->setPlainText(QString::fromUtf8("Позвонить заказчику"));
  registry.findChild<QTabWidget*>("PC")->setCurrentIndex(0);
  // Find is given "a-1" in lower case and still finds the entry of A-1.
  ASSERT_TRUE(CurrentRegistry().Find("a-1"));
  EXPECT_EQ(CurrentRegistry().Find("a-1")->note, "Позвонить заказчику");

  // Another program registers an order: the open window shows it when activated.
  TDatabase other(DM().DB_Registry()->File(), false);
  const auto otherStore = MakeSqliteRegistryStore(other);
  TRegistryEntry row;
  row.no = "0-9";  // before the others
  row.customer = "Другой технолог";
  row.orderFile = "%0-9.kfo370";
  // Put runs inside the store's Write callback.
  otherStore->Write([&] { otherStore->Put({}, row); });
  // Activated re-reads the registry: four rows now.
  registry.Activated();
  EXPECT_EQ(registry.Grid().Model().rowCount(), 4);
  EXPECT_EQ(frame_.status[0], "Заказов: 4");
  EXPECT_EQ(registry.Logic().Table().AsString("No"), "A-1") << "the user stays on his row";
  // "0-9" sorts first, so A-1 has moved to row 1 and the current index follows it.
  EXPECT_EQ(registry.Grid().currentIndex().row(), 1) << "and sees it marked";

  // "Перенести в архив" of the menu does what the tool bar's "В архив" does: asks, then archives.
  ui_.answers = {0};
  registry.findChild<QAction*>("MoveToArchiveItem")->trigger();
  EXPECT_EQ(ui_.boxes.back().text, "Поместить заказ в архив и удалить его из реестра?");
  EXPECT_EQ(registry.Grid().Model().rowCount(), 4) << "Отмена archives nothing";
}

TEST_F(OrderFormTest, SelectionWindowGathersOrdersAndItsDialogNeedsANumber) {
  AddPosition(0, "DK-L");
  AddPosition(2, "DK-STULP-L", "ST-P-R");
  form_->Logic().Order().FOrderNo = "A-1";
  ASSERT_TRUE(form_->Logic().SaveOrder("A-1.kfo370"));
  Config() = config_;  // the items' references are read against the orders folder
  TOrderSelectionForm selection(frame_, config_, setup_);
  // AddOrder returns the two positions of the saved A-1.
  EXPECT_EQ(selection.Logic().AddOrder(form_->Logic().FileName()), 2);
  selection.Refresh();
  selection.resize(900, 400);
  selection.show();
  EXPECT_EQ(selection.List()->topLevelItemCount(), 2);
  // Column 1 shows each item's order number.
  EXPECT_EQ(selection.List()->topLevelItem(0)->text(1), "A-1");
  test::Screenshot(selection, "selection_window");

  TSelectionPropDlg dlg(selection.Logic().Selection(), setup_);
  dlg.show();
  test::Screenshot(dlg, "selection_properties");
  // Accepted without a selection number: refused with a box.
  dlg.accept();
  EXPECT_EQ(ui_.boxes.back().text, "Не указан номер выборки!");
  // The number is stored trimmed.
  dlg.Text("SelectionNoEdit")->setText(" Неделя 50 ");
  dlg.accept();
  EXPECT_EQ(selection.Logic().Selection().FSelectionNo, "Неделя 50");
  // The global configuration goes back to defaults for later tests.
  Config() = TkvfConfig();
}

}  // namespace
}  // namespace kvf
