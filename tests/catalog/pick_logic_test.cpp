// The pick dialogs' trees, filters, ordering, search and restored table state.
#include <gtest/gtest.h>

#include "catalog/dm.h"
#include "catalog/pick_logic.h"
#include "storage/table.h"
#include "core/error.h"
#include "support/catalog_fixture.h"

namespace kvf {
namespace {

// Depth-first search through the nodes and all their children, returning the first node whose text
// matches, or nullptr. The pointer points into the vector passed in.
const TGroupNode* Find(const std::vector<TGroupNode>& nodes, const std::string& text) {
  for (const TGroupNode& n : nodes) {
    if (n.text == text) return &n;
    if (const TGroupNode* c = Find(n.children, text)) return c;
  }
  return nullptr;
}

class PickLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // P1 and P2 share group 21, so the door-hinge node's filter Group=21 matches two of the four
    // complects.
    const std::tuple<const char*, int, const char*> complects[] = {
        {"K1", 10, "Поворотно-откидной"}, {"P1", 21, "Петля дверная 80 кг"}, {"P2", 21, "Петля дверная 120 кг"},
        {"P3", 20, "Петля оконная"}};
    for (const auto& [id, group, name] : complects)
      fx_.Insert("FrnComp.DB", {{"ID", std::string(id)}, {"Group", int64_t{group}}, {"Name", std::string(name)}});
    // Articles are inserted out of ID order. A1 and A4 share group 213, and their names differ in
    // letter case, which the case-insensitive search relies on.
    const std::tuple<const char*, int, const char*> articles[] = {
        {"A3", 210, "Ножницы"}, {"A1", 213, "Slide petlya"}, {"A2", 1000, "Саморез"}, {"A4", 213, "sLIM petlya"}};
    for (const auto& [id, group, name] : articles)
      fx_.Insert("Catalog.DB", {{"ID", std::string(id)}, {"Group", int64_t{group}}, {"Name", std::string(name)}});
    fx_.OpenDM();
  }
  test::TCatalogFixture fx_;
};

TEST_F(PickLogicTest, TreesCarryTheirGroupsAndNodesSetTheirFilters) {
  const TGroupNode& complects = ComplectGroupTree();
  EXPECT_EQ(complects.text, "Все комплекты");
  // The root's filter is empty, so selecting it shows every complect.
  ASSERT_EQ(complects.children.size(), 16u);
  EXPECT_EQ(complects.children.back().text, "Прочее");
  EXPECT_EQ(ComplectNodeFilter(complects), "");
  const TGroupNode* doorHinge = Find({complects}, "Петля дверная");
  ASSERT_NE(doorHinge, nullptr);
  EXPECT_EQ(ComplectNodeFilter(*doorHinge), "Group=21");

  struct TCase {
    const char* node;
    std::string filter, label;
  };
  const TCase cases[] = {
      {"Фурнитура", "", "Отключен"},
      {"Прочие материалы", "Group=1000", "Прочие материалы"},
      {"Ножницы", "Group=210", "Ножницы"},
      {"Аксессуар дверной", "Group=226", "Аксессуар дверной"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.node);
    const TGroupNode* node = Find(ArticleGroupTree(), c.node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ArticleNodeFilter(*node), c.filter);
    EXPECT_EQ(ArticleFilterLabel(*node), c.label);
  }
  // A node with children filters on a range rather than one group: code 200 covers 200 up to, but
  // not including, 300.
  EXPECT_EQ(ArticleNodeFilter({"Группа", 200, {{"Подгруппа", 201, {}}}}), "Group >= 200 and Group < 300");
}

TEST_F(PickLogicTest, LeavingRestoresTheTablesFilterAndOrdering) {
  TTable& comp = DM().T_FrnComp;
  comp.SetFilter("Group=10");
  comp.SetFiltered(true);
  {
    // The keeper saves the filter, the filtered flag and the ordering, and restores them when the
    // block ends; the checks after the block see Group=10 and one row again.
    TTableStateKeeper keep(comp);
    ApplyNodeFilter(comp, ComplectNodeFilter(*Find({ComplectGroupTree()}, "Петля дверная")));
    EXPECT_EQ(comp.RecordCount(), 2);
    for (comp.First(); !comp.Eof(); comp.Next()) EXPECT_EQ(comp.AsInteger("Group"), 21);
    // An empty node filter replaces Group=10 instead of adding to it, so all four complects show.
    ApplyNodeFilter(comp, "");
    EXPECT_EQ(comp.RecordCount(), 4);
  }
  EXPECT_EQ(comp.Filter(), "Group=10");
  EXPECT_TRUE(comp.Filtered());
  EXPECT_EQ(comp.RecordCount(), 1);
}

TEST_F(PickLogicTest, TitlesSortAndTheSearchFindsAPrefixInEitherCase) {
  TTable& cat = DM().T_Catalog;
  {
    TTableStateKeeper keep(cat);
    // Sorted by Name, "Slide" comes before "sLIM", so "sl" and "SLI" land on A1 and only "slim"
    // moves on to A4.
    SortByField(cat, "Name");
    EXPECT_EQ(OrderingFields(cat), std::vector<std::string>{"Name"});
    ASSERT_TRUE(SearchIncrementally(cat, "Name", "sl"));
    EXPECT_EQ(cat.AsString("ID"), "A1");
    EXPECT_TRUE(SearchIncrementally(cat, "Name", "SLI"));
    EXPECT_EQ(cat.AsString("ID"), "A1");
    EXPECT_TRUE(SearchIncrementally(cat, "Name", "slim"));
    EXPECT_EQ(cat.AsString("ID"), "A4");
    EXPECT_FALSE(SearchIncrementally(cat, "Name", "xyz"));
    SortByField(cat, "ID");
    EXPECT_EQ(OrderingFields(cat), std::vector<std::string>{"ID"});
    try {
      // Unit has no index, so the sort throws an error naming the field.
      SortByField(cat, "Unit");
      FAIL() << "no index on Unit";
    } catch (const EKvfError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Не могу установить индекс по данному полю [", 0), 0u) << e.what();
    }
    SortByField(cat, "Name");
  }
  // The keeper restores the earlier empty index name, although the block ended sorted by Name.
  EXPECT_EQ(cat.IndexName(), "") << "the ordering of before";
}

}  // namespace
}  // namespace kvf
