// The data-aware grid and the record navigator on the price-group table.
#include <gtest/gtest.h>

#include <QHeaderView>

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalog/dm.h"
#include "storage/table.h"
#include "catalog/ui/grid_view.h"
#include "catalog/ui/table_model.h"
#include "support/catalog_fixture.h"
#include "support/qt_app.h"
#include "support/scripted_ui.h"

namespace kvf {
namespace {

// Five price groups with GroupID 1 to 5 and Reduce_1 of 5 times the id, so id 3 is "Розничная"
// with 15.
class GridViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    const char* names[] = {"Базовая", "Оптовая", "Розничная", "Дилерская", "Специальная"};
    for (int id = 1; id <= 5; ++id)
      fx_.Insert("PriceGrp.DB", {{"GroupID", int64_t{id}}, {"Name", std::string(names[id - 1])},
                                 {"Reduce_1", double(5 * id)}});
    fx_.OpenDM();
  }
  test::TScriptedUi ui_;
  test::TCatalogFixture fx_;
};

TEST_F(GridViewTest, TheGridAndTheTableCursorFollowEachOther) {
  TTable& groups = DM().T_PriceGrp;
  // The layout, navigator and grid are all parented to this stack window, so they are deleted with
  // it at the end of the test.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* navigator = new TRecordNavigator(groups, {TRecordNavigator::First, TRecordNavigator::Prior,
                                                  TRecordNavigator::Next, TRecordNavigator::Last,
                                                  TRecordNavigator::Insert, TRecordNavigator::Delete,
                                                  TRecordNavigator::Edit, TRecordNavigator::Post,
                                                  TRecordNavigator::Cancel, TRecordNavigator::Refresh},
                                        &window);
  // Each column is given as field name, header title and a number; section 1 reads back the second
  // title.
  auto* grid = new TGridView(groups, {{"GroupID", "Код группы", 10}, {"Name", "Наименование", 28},
                                      {"Reduce_1", "Скидка, %", 10}},
                             &window);
  layout->addWidget(navigator);
  layout->addWidget(grid);
  window.resize(520, 260);
  window.show();
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Наименование"));
  std::string clicked;
  // The handler receives the field name of the clicked column, not its index.
  grid->onTitleClick = [&](const std::string& field) { clicked = field; };
  // Emitting the header signal directly stands for a mouse click without needing header geometry;
  // section 2 maps to Reduce_1.
  emit grid->horizontalHeader()->sectionClicked(2);  // a click on the title of the third column
  EXPECT_EQ(clicked, "Reduce_1");
  EXPECT_EQ(navigator->Button(TRecordNavigator::Next)->toolTip(), QString::fromUtf8("Следующая"));
  // While the table is browsing, Post has nothing to post and is disabled.
  EXPECT_FALSE(navigator->Button(TRecordNavigator::Post)->isEnabled());

  // Making row 2 current in the grid moves the table's cursor to the third record.
  grid->setCurrentIndex(grid->model()->index(2, 1));  // a click on the third row
  EXPECT_EQ(groups.AsString("Name"), "Розничная");
  groups.Next();  // the table moves: the grid follows
  EXPECT_EQ(grid->currentIndex().row(), 3);
  // In Edit state Post turns on and moving to another record is blocked, so Next goes off.
  navigator->Button(TRecordNavigator::Edit)->click();
  EXPECT_EQ(groups.State(), TDataSetState::Edit);
  EXPECT_TRUE(navigator->Button(TRecordNavigator::Post)->isEnabled());
  EXPECT_FALSE(navigator->Button(TRecordNavigator::Next)->isEnabled());
  // Cancel returns the table to Browse on row 3 before the deletion part starts.
  navigator->Button(TRecordNavigator::Cancel)->click();
  test::Screenshot(window, "price-group-grid");

  // Ctrl+Delete on two marked rows, after the question
  grid->selectionModel()->select(grid->model()->index(0, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  grid->selectionModel()->select(grid->model()->index(4, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Row 3 stays selected as the current row, so adding rows 0 and 4 gives three marked rows,
  // listed in ascending order.
  ASSERT_EQ(grid->MarkedRows(), (std::vector<int>{0, 3, 4}));  // the current row is selected too
  // The scripted answer 1 is what lets the deletion go ahead after the confirmation question.
  ui_.answers = {1};
  test::SendKey(*grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(ui_.boxes.back().text, "Удалить 3 записей?");
  // Rows 0, 3 and 4 go, leaving "Оптовая" and "Розничная", so the first remaining row is
  // "Оптовая".
  EXPECT_EQ(groups.ViewCount(), 2);
  EXPECT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), QString::fromUtf8("Оптовая"));

  test::SendKey(*grid, Qt::Key_Insert, Qt::ControlModifier);  // Ctrl+Insert copies the cell
  EXPECT_FALSE(grid->ClipboardText().empty());
}

}  // namespace
}  // namespace kvf
