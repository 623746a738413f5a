// The fittings dialog on the demo catalog: lists filled as they drop down, the
// sketch following the choice, the "Спецификация" tab, OK applying.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "catalog/lookups.h"
#include "core/setup.h"
#include "engine/furn_comp.h"
#include "engine/order.h"
#include "engine/ui/set_furn_dlg.h"
#include "support/demo_catalog.h"
#include "support/qt_app.h"
#include "support/scripted_ui.h"

namespace kvf {
namespace {

// Each test builds positions through Position on the one order_, then opens a TSetFurnDlg on one
// of them. A test scripts answers to the dialog's questions through ui_.answers and reads the
// messages shown from ui_.boxes.
class SetFurnDlgTest : public ::testing::Test {
 protected:
  // QtApp comes first so that a QApplication exists before any dialog is made. The order fields
  // set here are shared by every position, since Position hands each construction the address of
  // order_.
  void SetUp() override {
    test::QtApp();
    order_.FMaterial = 1;
    order_.FHandle = "HW-STD";
    order_.FFalzType = 101;
    order_.FStulpType = 301;
    order_.FFlugelType = 401;
    LoadCurrencyRates(order_.FCurrencyRates);
    order_.FCurrencyID = 1;
    setup_.DefProfWidth = setup_.DefProfThickness = 70;
  }
  // Builds a position owned by positions_ and returns a reference to it. The reference stays valid
  // as more positions are added, because the vector moves only the unique_ptrs, never the
  // constructions they own.
  TkvfConstruction& Position(int figure, bool door, int b, int h) {
    positions_.push_back(std::make_unique<TkvfConstruction>(&order_));
    TkvfConstruction& c = *positions_.back();
    c.FPosNo = "001";
    c.FObjectType = door ? 1 : 0;
    // Figure 1 gives layout 1, figure 2 gives layout 0, and any other figure gives layout 2. The
    // tests pass 0 for a one-sash window or door and 2 for the astragal pair.
    c.FSashLayout = figure == 1 ? 1 : figure == 2 ? 0 : 2;
    TOutlineParams p;
    p.B = b;
    p.H = h;
    // X and Y always add up to B: for B = 700 both are 350, and for an odd B = 701 X is 350 and Y
    // is 351.
    p.X = b / 2;
    p.Y = b - b / 2;
    c.BuildOutlines(p, 201);
    // Here doors and windows differ only in object type, fittings system and colour. The door test
    // asserts only that the "1300" system offers some complect.
    c.FFurnSys = door ? "1300" : "1200";
    c.FProfSys = "P70";
    c.FFurnColor = door ? "SL" : "WH";
    return c;
  }

  test::TDemoCatalog catalog_;
  test::TScriptedUi ui_;
  TkvfSetup setup_;
  // Declared before positions_, so the positions, which keep its address, are destroyed first.
  TkvfOrder order_;
  std::vector<std::unique_ptr<TkvfConstruction>> positions_;
};

// A 700 by 1400 one-sash window. The complect chosen in the dialog reaches the position only
// through accept, and the position's price is positive afterwards.
TEST_F(SetFurnDlgTest, OneSashWindowFromChoiceToSpecificationAndOk) {
  TkvfConstruction& window = Position(0, false, 700, 1400);
  TSetFurnDlg dlg(&window, setup_);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Фурнитура"));
  EXPECT_FALSE(dlg.SashRadio(0)->isEnabled()) << "one sash: no sash to switch to";
  EXPECT_EQ(dlg.Combo(TFurnList::Handle)->currentText(), QString::fromUtf8("Ручка оконная"));
  dlg.Choose(TFurnList::Complect, "DK-L");
  EXPECT_EQ(dlg.Combo(TFurnList::Complect)->CurrentId(), "DK-L");
  EXPECT_TRUE(dlg.Properties()->topLevelItem(0)->isExpanded()) << "the main complect's properties";
  ASSERT_NE(dlg.Controller().Preview().FFlugel1->FComplement, nullptr) << "the sketch follows the choice";
  test::Screenshot(dlg, "set_furn_window_main");

  // Index 2 is the specification tab. Switching to it is allowed here because a main complect was
  // chosen first; without one the dialog sends the user back to tab 0.
  dlg.Pages()->setCurrentIndex(2);
  EXPECT_EQ(dlg.Pages()->currentIndex(), 2);
  ASSERT_GT(dlg.SpecGrid()->rowCount(), 0);
  EXPECT_EQ(dlg.SpecGrid()->item(0, 0)->text(), "1.");
  // The cost panel must show exactly the text the controller computes as the specification total.
  EXPECT_EQ(dlg.CostPanel()->text().toStdString(), dlg.Controller().SpecTotalText());
  test::Screenshot(dlg, "set_furn_window_specification");
  // Before accept, only the dialog's controller and its preview hold the choice. Accept writes it
  // into window.FFlugel1; after a reject the position's FComplement stays null.
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_NE(window.FFlugel1->FComplement, nullptr);
  EXPECT_EQ(window.FFlugel1->FComplement->FComplect, "DK-L");
  EXPECT_GT(window.FPrice.Raw(), 0);
}

// Esc throws nothing away unasked: with a change made, the dialog asks, and
// "Нет" keeps it open with the choice.
TEST_F(SetFurnDlgTest, CancellingAChangedChoiceAsksFirst) {
  TkvfConstruction& window = Position(0, false, 700, 1400);
  TSetFurnDlg dlg(&window, setup_);
  dlg.show();
  dlg.Choose(TFurnList::Complect, "DK-L");
  ui_.answers = {0, 1};  // "Отмена" of the question, then OK
  // Sent as a real key press, so the dialog's own Escape handling runs and asks its question
  // first.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&dlg, &escape);
  ASSERT_FALSE(ui_.boxes.empty());
  EXPECT_EQ(ui_.boxes.back().text, "Отменить изменения фурнитуры?");
  EXPECT_TRUE(dlg.isVisible()) << "kept open with the choice";
  EXPECT_EQ(dlg.Combo(TFurnList::Complect)->CurrentId(), "DK-L");
  dlg.reject();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(window.FFlugel1->FComplement, nullptr) << "the position as before";
}

// "?" beside a complect list: what the system has and the list leaves out, and why;
// an empty list says why in the combo itself.
TEST_F(SetFurnDlgTest, WhyNotListsTheLeftOutComplectsAndAnEmptyListSaysWhy) {
  TkvfConstruction& window = Position(0, false, 700, 1400);
  TSetFurnDlg dlg(&window, setup_);
  dlg.show();
  QTreeWidget* shown = nullptr;
  int rows = 0;
  // The hook receives the explanation dialog when the button is clicked. The checks inside it are
  // what fill rows, so a zero count after the click means the hook never ran.
  dlg.ShowRefusedHook = [&](QDialog& why) {
    shown = why.findChild<QTreeWidget*>("RefusedGrid");
    ASSERT_NE(shown, nullptr);
    rows = shown->topLevelItemCount();
    // A one-sash window leaves out the astragal complect. Its row must give that reason in column
    // 2, next to its id in column 0.
    bool astragal = false;
    for (int r = 0; r < rows; ++r)
      astragal = astragal || (shown->topLevelItem(r)->text(0) == "DK-STULP-L" &&
                              shown->topLevelItem(r)->text(2) == QString::fromUtf8("только для штульповых створок"));
    EXPECT_TRUE(astragal);
    why.show();
    test::Screenshot(why, "why_not_dialog");
  };
  auto* button = dlg.findChild<QToolButton*>("WhyNotComplectCombo");
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_GT(rows, 0);
  EXPECT_TRUE(dlg.Combo(TFurnList::Complect)->placeholderText().isEmpty()) << "the list has rows";

  // A 300 by 350 window is too small for any listed complect: side 1 is 350 mm, while the complect
  // starts at 430 mm. The combo's placeholder states that reason, and it is already set on
  // construction, before show.
  TSetFurnDlg tiny(&Position(0, false, 300, 350), setup_);
  EXPECT_EQ(tiny.Combo(TFurnList::Complect)->placeholderText(),
            QString::fromUtf8("нет подходящих: Поворотный, петли слева — сторона 1: длина 350 мм, у комплекта от 430 мм"));
  tiny.show();
  test::Screenshot(tiny, "set_furn_empty_list");
}

// Asking for the specification with no main complect chosen shows exactly one message and puts the
// first tab back.
TEST_F(SetFurnDlgTest, SpecificationWithoutAMainComplectReturnsToTheFirstTab) {
  TkvfConstruction& window = Position(0, false, 700, 1400);
  TSetFurnDlg dlg(&window, setup_);
  dlg.show();
  dlg.Pages()->setCurrentIndex(2);
  EXPECT_EQ(dlg.Pages()->currentIndex(), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Не указан комплект фурнитуры!");
  dlg.reject();
  EXPECT_EQ(window.FFlugel1->FComplement, nullptr);
}

// Figure 2 gives the pair layout 0 with B = 1400, so X = Y = 700. Complects are chosen per sash,
// and the radio buttons switch the sash the combos edit.
TEST_F(SetFurnDlgTest, AstragalPairAndDoorSwitchSashes) {
  TkvfConstruction& pair = Position(2, false, 1400, 1400);
  TSetFurnDlg dlg(&pair, setup_);
  dlg.show();
  EXPECT_EQ(dlg.SashRadio(0)->text(), QString::fromUtf8("Левая створка (Главная)"));
  EXPECT_TRUE(dlg.SashRadio(0)->isChecked());
  dlg.Choose(TFurnList::Complect, "DK-STULP-L");
  dlg.SashRadio(1)->click();
  EXPECT_EQ(dlg.Controller().CurrentSash(), 1);
  // Sash 1 has no complect yet, so switching leaves the combo empty instead of carrying DK-STULP-L
  // over.
  EXPECT_EQ(dlg.Combo(TFurnList::Complect)->currentText(), "");
  dlg.Choose(TFurnList::Complect, "ST-P-R");
  test::Screenshot(dlg, "set_furn_astragal_main");
  dlg.Pages()->setCurrentIndex(2);
  // If the tab is refused, the message shown is printed with the failure.
  ASSERT_EQ(dlg.Pages()->currentIndex(), 2) << (ui_.boxes.empty() ? "" : ui_.boxes[0].text);
  test::Screenshot(dlg, "set_furn_astragal_specification");
  dlg.Pages()->setCurrentIndex(1);
  test::Screenshot(dlg, "set_furn_astragal_additional");

  // The door uses figure 0, giving layout 2 like the one-sash window, but system "1300" and colour
  // "SL". Its first offered complect is chosen by id rather than by a fixed name.
  TkvfConstruction& door = Position(0, true, 900, 2100);
  TSetFurnDlg doorDlg(&door, setup_);
  doorDlg.show();
  const auto rows = doorDlg.Controller().Rows(TFurnList::Complect);
  ASSERT_FALSE(rows.empty());
  doorDlg.Choose(TFurnList::Complect, rows.front().id);
  test::Screenshot(doorDlg, "set_furn_door_main");
}

}  // namespace
}  // namespace kvf
