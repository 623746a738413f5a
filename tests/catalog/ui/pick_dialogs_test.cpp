// The pick dialogs on a small catalog: filters of the tree nodes, the search,
// sorting by a title, the chosen key and the table state left as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include "catalog/dm.h"
#include "storage/table.h"
#include "catalog/ui/pick_dialogs.h"
#include "catalog/ui/table_model.h"
#include "support/catalog_fixture.h"
#include "support/qt_app.h"
#include "support/scripted_ui.h"

namespace kvf {
namespace {

// Finds the first item with exactly this text at any depth of the tree; returns nullptr when there
// is none, and callers pass the result straight to SelectNode.
QTreeWidgetItem* Node(QTreeWidget* tree, const char* text) {
  const auto found = tree->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// Four complects in groups 10, 20 and 21 (two in 21), four articles in groups 210, 213 (two), and
// 1000, and three FrnArt rows under E1 pointing at A1 to A3.
class PickDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    const std::tuple<const char*, int, const char*> complects[] = {
        {"K1", 10, "Поворотно-откидной"}, {"P1", 21, "Петля дверная 80 кг"}, {"P2", 21, "Петля дверная 120 кг"},
        {"P3", 20, "Петля оконная"}};
    for (const auto& [id, group, name] : complects)
      fx_.Insert("FrnComp.DB", {{"ID", std::string(id)}, {"Group", int64_t{group}}, {"Name", std::string(name)}});
    const std::tuple<const char*, int, const char*> articles[] = {
        {"A3", 210, "Ножницы"}, {"A1", 213, "Slide petlya"}, {"A2", 1000, "Саморез"}, {"A4", 213, "sLIM petlya"}};
    for (const auto& [id, group, name] : articles)
      fx_.Insert("Catalog.DB", {{"ID", std::string(id)}, {"Group", int64_t{group}}, {"Name", std::string(name)}});
    for (int key = 1; key <= 3; ++key)
      fx_.Insert("FrnArt.DB", {{"ID", std::string("E1")}, {"CatalogID", "A" + std::to_string(key)}, {"Key", int64_t{key}}});
    fx_.OpenDM();
  }
  test::TScriptedUi ui_;
  test::TCatalogFixture fx_;
};

TEST_F(PickDialogsTest, ComplectTreeFiltersAndTheTableIsLeftAsFound) {
  TTable& comp = DM().T_FrnComp;
  // The table's own filter is set before any dialog opens, so the checks after each pass show
  // whether the dialog put it back.
  comp.SetFilter("Group=10");
  comp.SetFiltered(true);
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    {
      // The group argument 21 opens the dialog on the "Петля дверная" node, so the grid starts
      // with only P1 and P2 despite the table's Group=10 filter.
      TSelectComplectDlg dlg(comp, "ID", "Комплекты", -1, 21, {{"ID", "Код", 8}, {"Name", "Наименование", 30}});
      EXPECT_EQ(dlg.Tree()->currentItem()->text(0), QString::fromUtf8("Петля дверная"));
      EXPECT_EQ(dlg.Grid().Model().rowCount(), 2) << "only group 21";
      dlg.show();
      test::Screenshot(dlg, "select_complect_dialog");
      // Row 1 of group 21 is P2; SelectedKey returns it after OK and an empty string after Cancel.
      dlg.Grid().setCurrentIndex(dlg.Grid().model()->index(1, 0));
      ok ? dlg.accept() : dlg.reject();
      EXPECT_EQ(dlg.SelectedKey(), ok ? "P2" : "");
      // The root node drops the group filter: all four complects show, even though the table had
      // its own Group=10 filter.
      dlg.SelectNode(Node(dlg.Tree(), "Все комплекты"));
      EXPECT_EQ(dlg.Grid().Model().rowCount(), 4);
    }
    EXPECT_EQ(comp.Filter(), "Group=10");
    EXPECT_TRUE(comp.Filtered());
  }
}

TEST_F(PickDialogsTest, ArticleSearchSortAndGroupFilter) {
  TTable& cat = DM().T_Catalog;
  {
    TSelectArticleDlg dlg(cat, "ID", "Каталог", -1, -1, "", "Name", {{"ID", "Код", 8}, {"Name", "Наименование", 30}});
    // The search field comes back upper-cased from the "Name" argument, and each combo entry is
    // the column title, a tab, then the field name.
    EXPECT_EQ(dlg.SearchField(), "NAME");
    EXPECT_EQ(dlg.SearchFieldCombo()->itemText(0), QString("Код\tID"));
    EXPECT_TRUE(dlg.Grid().horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(dlg.Grid().horizontalHeader()->sortIndicatorSection(), 1);
    // "sl" stops on A1 ("Slide") first in name order; "slim" then reaches A4 ("sLIM"), so case is
    // ignored.
    emit dlg.LookupEdit()->textEdited("sl");
    EXPECT_EQ(cat.AsString("ID"), "A1");
    emit dlg.LookupEdit()->textEdited("slim");
    EXPECT_EQ(cat.AsString("ID"), "A4");

    // A group node filters the table on its group code and shows the node name; the top
    // "Фурнитура" node turns filtering off and the label reads "Отключен".
    dlg.SelectNode(Node(dlg.Tree(), "Прочие материалы"));
    EXPECT_EQ(cat.Filter(), "Group=1000");
    EXPECT_EQ(dlg.FilterName()->text(), QString::fromUtf8("Прочие материалы"));
    dlg.SelectNode(Node(dlg.Tree(), "Фурнитура"));
    EXPECT_FALSE(cat.Filtered());
    EXPECT_EQ(dlg.FilterName()->text(), QString::fromUtf8("Отключен"));

    dlg.SortBy("ID");
    EXPECT_EQ(dlg.SearchField(), "ID");
    ui_.boxes.clear();
    dlg.SortBy("Unit");  // no index of its own
    ASSERT_EQ(ui_.boxes.size(), 1u);
    // rfind with position 0 checks that the message starts with this prefix; the field name
    // follows it.
    EXPECT_EQ(ui_.boxes[0].text.rfind("Не могу установить индекс по данному полю [", 0), 0u);
    dlg.show();
    test::Screenshot(dlg, "select_article_dialog");
  }
  // Once the dialog is gone the table is back on no named index, so SortBy does not outlast it.
  EXPECT_EQ(cat.IndexName(), "");
}

TEST_F(PickDialogsTest, LineDialogHandsBackWhatWasEntered) {
  // The arguments are read back as article, side number, comment, length and quantity, in that
  // order.
  TChangeFurnDlg dlg("KV-1", 3, "вручную", 1250.5f, 2);
  EXPECT_EQ(dlg.Article(), "KV-1");
  EXPECT_EQ(dlg.SideNo(), 3);
  EXPECT_FLOAT_EQ(dlg.Length(), 1250.5f);
  EXPECT_EQ(dlg.Quantity(), 2);
  EXPECT_EQ(dlg.Comment(), "вручную");
  // Article() trims surrounding spaces from what was typed.
  dlg.ArticleEdit()->setText(" KV-2 ");
  EXPECT_EQ(dlg.Article(), "KV-2");
  dlg.show();
  test::Screenshot(dlg, "change_furn_dialog");
}

TEST_F(PickDialogsTest, TheListOfAlternativesShowsArticleNameAndPriceAndTakesTheRowStoodOn) {
  // Title, prompt, column headers, rows, then the row to open on (1), and "E1".
  const TRowChoice choice{"Список артикулов",
                          "В документации присутствует несколько альтернативных вариантов. Выберите нужный элемент.",
                          {"Артикул", "Наименование", "Цена"},
                          {{"A1", "Фиксатор", "10,00 RUB"}, {"A2", "Фиксатор с доводкой", "12,50 RUB"}, {"A3", "Фиксатор усиленный", "14,00 RUB"}},
                          1,
                          "E1"};
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Отмена");
    // Choose runs the dialog modally and does not return until it closes, so the checks are queued
    // with a zero timer and run inside its event loop, where the dialog is the active modal
    // widget.
    QTimer::singleShot(0, [ok] {
      auto* dlg = dynamic_cast<TAlternativesDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->Grid()->currentRow(), 1) << "opened on the row the engine would take";
      EXPECT_EQ(dlg->Grid()->horizontalHeaderItem(1)->text(), QString::fromUtf8("Наименование"));
      EXPECT_EQ(dlg->Grid()->item(2, 2)->text(), QString::fromUtf8("14,00 RUB"));
      if (ok) test::Screenshot(*dlg, "alternatives_dialog");
      dlg->Grid()->setCurrentCell(2, 0);
      ok ? dlg->accept() : dlg->reject();
    });
    TQtRowChooser chooser;
    // Choose returns row 2, the row stood on, after both OK and Cancel.
    EXPECT_EQ(chooser.Choose(choice), 2);
  }
}

}  // namespace
}  // namespace kvf
