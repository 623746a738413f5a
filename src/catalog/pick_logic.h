#pragma once
// The logic of the catalog pick dialogs without a window: their group trees
// and the filters the nodes set, ordering by a column, the incremental
// search, and the table state they restore on leaving, whatever the result.
#include <optional>
#include <string>
#include <vector>

namespace kvf {

class TTable;

struct TGroupNode {
  std::string text;
  std::optional<int> group;  // none: every row
  std::vector<TGroupNode> children;
};

// "Все комплекты" with the complect groups below it (FrnComp.Group).
const TGroupNode& ComplectGroupTree();
// "Фурнитура" with the article groups below it, and "Прочие материалы" (Catalog.Group).
const std::vector<TGroupNode>& ArticleGroupTree();

// The filter a node sets: "Group=%s" for a complect group, "" for none.
std::string ComplectNodeFilter(const TGroupNode& node);
// For an article node: "" without a group, "Group >= %d and Group < %d" for a
// node with children, else "Group=%s"; the label of the filter shows the node's
// text or "Отключен".
std::string ArticleNodeFilter(const TGroupNode& node);
std::string ArticleFilterLabel(const TGroupNode& node);

// Sets (or, with "", removes) the filter of a node under suspended controls.
void ApplyNodeFilter(TTable& table, const std::string& filter);

// Orders the table by the field: by the primary key when that is the field,
// else by an index made of that field alone. Raises "Не могу установить индекс
// по данному полю [..]!" when there is none.
void SortByField(TTable& table, const std::string& field);
// The fields of the table's present ordering (their titles carry a sort mark).
std::vector<std::string> OrderingFields(const TTable& table);
// Moves to the first row whose field starts with the text, ignoring case.
bool SearchIncrementally(TTable& table, const std::string& field, const std::string& text);

// Remembers a table's filter, filtered state and ordering and puts them back
// when it goes out of scope.
class TTableStateKeeper {
 public:
  explicit TTableStateKeeper(TTable& table);
  ~TTableStateKeeper();
  TTableStateKeeper(const TTableStateKeeper&) = delete;
  TTableStateKeeper& operator=(const TTableStateKeeper&) = delete;

 private:
  TTable& table_;
  std::string filter_;
  bool filtered_;
  std::string index_;
};

}  // namespace kvf
