/*
 * Qt pick dialogs over a catalog table. The base dialog takes the key field of the current grid
 * row on accept and may write it into a target field. Its variants filter the grid by a group tree
 * (complects, articles), by a fixed filter, or list alternatives for TQtRowChooser; a small editor
 * for a fittings line also lives here. Tree items carry the address of their TGroupNode, and
 * picking a node applies the filter built from that node through ApplyNodeFilter. The article
 * dialog adds ordering by a column title, sort marks and a search box that moves the cursor as the
 * user types.
 */
#include "catalog/ui/pick_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "catalog/dm.h"
#include "storage/table.h"
#include "catalog/ui/table_model.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/ui/dialog_buttons.h"

namespace kvf {
namespace {


// Item data: kGroupRole holds the group number, UserRole+1 the node's address.
constexpr int kGroupRole = Qt::UserRole;
constexpr int kNoGroup = -1;

// The tree's items; each carries its group (or kNoGroup) and its node.
QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const TGroupNode& node) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, Q(node.text));
  item->setData(0, kGroupRole, node.group ? *node.group : kNoGroup);
  // NodeOf reads this address back, so each node must outlive its item. Only nodes reached from
  // the references ComplectGroupTree and ArticleGroupTree return are added.
  item->setData(0, Qt::UserRole + 1, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
  for (const TGroupNode& child : node.children) AddNode(tree, item, child);
  return item;
}

// Valid only for items made by AddNode.
const TGroupNode& NodeOf(const QTreeWidgetItem* item) {
  return *reinterpret_cast<const TGroupNode*>(item->data(0, Qt::UserRole + 1).value<quintptr>());
}

// Visits the items in tree order and returns the first whose group matches.
QTreeWidgetItem* FindGroup(QTreeWidget* tree, int group) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->data(0, kGroupRole).toInt() == group) return *it;
  return nullptr;
}

// expandGroup -1: everything open; otherwise the roots and that node.
void ExpandAndSelect(QTreeWidget* tree, int expandGroup, int selectGroup) {
  // For example, (-1, -1) opens everything and selects the first root. (5, 7) opens the roots and
  // group 5's item, then selects group 7's item, or the first root if no item has group 7.
  if (expandGroup == -1) {
    tree->expandAll();
  } else {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) tree->topLevelItem(i)->setExpanded(true);
    if (QTreeWidgetItem* item = FindGroup(tree, expandGroup)) item->setExpanded(true);
  }
  QTreeWidgetItem* selected = selectGroup == -1 ? tree->topLevelItem(0) : FindGroup(tree, selectGroup);
  if (!selected) selected = tree->topLevelItem(0);
  tree->setCurrentItem(selected);
}

QTreeWidget* NewTree(QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setHeaderHidden(true);
  // The tree is at least 36 digit widths wide.
  tree->setMinimumWidth(QFontMetrics(tree->font()).horizontalAdvance(QLatin1Char('0')) * 36);
  return tree;
}

}  // namespace

// keep_ is initialised from the table before any constructor body applies a filter or an ordering.
TPickDialog::TPickDialog(TTable& table, std::string keyField, const QString& caption,
                         const std::vector<TGridColumn>& columns, std::optional<TTargetField> target, QWidget* parent)
    : QDialog(parent), table_(table), keep_(table), keyField_(std::move(keyField)), target_(std::move(target)) {
  setWindowTitle(caption);
  grid_ = new TGridView(table, columns, this);
  // A read-only grid with one selectable row; accept takes the table's current row.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The dialog sees the grid's keys first, so Enter accepts instead of reaching the grid.
  grid_->installEventFilter(this);
  // The click has already made the row current through the grid, so accept takes that row.
  connect(grid_, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
}

bool TPickDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      accept();
      return true;
    }
    if (key->key() == Qt::Key_F3) {  // rows or single cells
      // Switches between whole-row and single-cell selection, and the key is swallowed either way.
      grid_->setSelectionBehavior(grid_->selectionBehavior() == QAbstractItemView::SelectRows
                                      ? QAbstractItemView::SelectItems
                                      : QAbstractItemView::SelectRows);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// For example, a current row with ID "A12" gives selected_ "A12". That value is written to an
// editable target, which is put into edit state first unless it is already editing or inserting.
// An empty table gives "" and the target is left alone.
void TPickDialog::accept() {
  try {
    selected_ = table_.IsEmpty() ? std::string() : table_.AsString(keyField_);
    if (target_ && target_->table && target_->table->Editable() && !selected_.empty()) {
      TTable& t = *target_->table;
      if (t.State() != TDataSetState::Edit && t.State() != TDataSetState::Insert) t.Edit();
      t.SetValue(target_->field, selected_);
    }
  } catch (const EKvfError& e) {
    ShowError(e.what());
    // An error leaves the dialog open, with selected_ already holding the key.
    return;
  }
  QDialog::accept();
}

TSelectComplectDlg::TSelectComplectDlg(TTable& table, std::string keyField, const QString& caption, int expandGroup,
                                       int selectGroup, const std::vector<TGridColumn>& columns,
                                       std::optional<TTargetField> target, QWidget* parent)
    : TPickDialog(table, std::move(keyField), caption, columns, std::move(target), parent), tree_(NewTree(this)) {
  AddNode(tree_, nullptr, ComplectGroupTree());
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { SelectNode(item); });
  // Collapsing a node makes it current and applies its filter, so the rows match a visible node
  // even when the current child was just hidden.
  connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { SelectNode(item); });
  auto* splitter = new QSplitter(this);
  splitter->addWidget(tree_);
  splitter->addWidget(grid_);
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);
  layout->addWidget(DialogButtons(this));
  resize(820, 480);
  ExpandAndSelect(tree_, expandGroup, selectGroup);
  // Applied once more explicitly, so the filter is set even if setCurrentItem emitted no change.
  SelectNode(tree_->currentItem());
}

void TSelectComplectDlg::SelectNode(QTreeWidgetItem* item) {
  if (!item) return;
  // Making the item current re-enters SelectNode through currentItemChanged. The same filter is
  // then applied twice, which does no harm.
  if (tree_->currentItem() != item) tree_->setCurrentItem(item);
  try {
    ApplyNodeFilter(table_, ComplectNodeFilter(NodeOf(item)));
  } catch (const EKvfError& e) {
    ShowError(e.what());
  }
}

TSelectArticleDlg::TSelectArticleDlg(TTable& table, std::string keyField, const QString& caption, int expandGroup,
                                     int selectGroup, const QString& initialText, const std::string& sortField,
                                     const std::vector<TGridColumn>& columns, std::optional<TTargetField> target,
                                     QWidget* parent)
    : TPickDialog(table, std::move(keyField), caption, columns, std::move(target), parent),
      tree_(NewTree(this)),
      lookup_(new QLineEdit(this)),
      searchField_(new QComboBox(this)),
      filterName_(new QLabel(Q("Отключен"), this)) {
  lookup_->setObjectName("LookupEdit");
  searchField_->setObjectName("SearchFieldCombo");
  filterName_->setObjectName("FilterName");
  // The article tree has several roots, each added with its subtree.
  for (const TGroupNode& root : ArticleGroupTree()) AddNode(tree_, nullptr, root);
  for (const TGridColumn& c : columns) {
    // Each combo item's text is the caption, a tab and the upper-cased field; its data is the
    // upper-cased field. For example, {"Name", "Наименование"} gives text "Наименование\tNAME" and
    // data "NAME". SearchField and SortBy both use that data.
    const std::string field = AnsiUpperCase(c.field);
    searchField_->addItem(Q((c.caption.empty() ? c.field : c.caption) + "\t" + field), Q(field));
  }
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { SelectNode(item); });
  // textEdited fires only on typing, not on setText, so the opening search below has to be run
  // explicitly.
  connect(lookup_, &QLineEdit::textEdited, this, [this](const QString& text) {
    try {
      SearchIncrementally(table_, SearchField(), text.toStdString());
    } catch (const EKvfError& e) {
      ShowError(e.what());
    }
  });
  grid_->onTitleClick = [this](const std::string& field) { SortBy(field); };
  // Lets Up and Down in the search box send focus to the grid.
  lookup_->installEventFilter(this);

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(Q("Поиск:"), this));
  search->addWidget(lookup_, 1);
  search->addWidget(searchField_);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(new QLabel(Q("Фильтр:"), this));
  filterRow->addWidget(filterName_, 1);
  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addLayout(search);
  rightLayout->addWidget(grid_);
  rightLayout->addLayout(filterRow);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(tree_);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);
  layout->addWidget(DialogButtons(this));
  resize(900, 520);

  // Order matters. The group filter comes first; SortBy then also switches the search field to the
  // sorted column, so the opening search looks in that column among the filtered rows.
  ExpandAndSelect(tree_, expandGroup, selectGroup);
  SelectNode(tree_->currentItem());
  if (!sortField.empty()) SortBy(sortField);
  QString text = initialText;
  // Without initial text, the target's present value seeds the search, so the list opens at a
  // matching row.
  if (target_ && target_->table && text.isEmpty()) text = Q(target_->table->AsString(target_->field));
  lookup_->setText(text);
  if (!text.isEmpty()) SearchIncrementally(table_, SearchField(), text.toStdString());
  lookup_->setFocus();
}

// The upper-cased field name stored as the combo item's data.
std::string TSelectArticleDlg::SearchField() const { return searchField_->currentData().toString().toStdString(); }

void TSelectArticleDlg::SelectNode(QTreeWidgetItem* item) {
  if (!item) return;
  if (tree_->currentItem() != item) tree_->setCurrentItem(item);
  const TGroupNode& node = NodeOf(item);
  try {
    ApplyNodeFilter(table_, ArticleNodeFilter(node));
    // The label changes only after the filter has applied; an error leaves the old label.
    filterName_->setText(Q(ArticleFilterLabel(node)));
  } catch (const EKvfError& e) {
    ShowError(e.what());
  }
}

void TSelectArticleDlg::SortBy(const std::string& field) {
  try {
    // A field with no usable index throws, and the search field and sort marks are then left
    // unchanged.
    SortByField(table_, field);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return;
  }
  // A field that is not among the columns leaves the search field as it is.
  const int index = searchField_->findData(Q(AnsiUpperCase(field)));
  if (index >= 0) searchField_->setCurrentIndex(index);
  ShowSortMarks();
}

void TSelectArticleDlg::ShowSortMarks() { ShowOrderingMarks(*grid_, table_); }

// Marks the columns whose field is in the table's ordering, ignoring case. The header shows a
// single indicator, so with several matches the rightmost matching column keeps it: ordering
// {"GROUP", "ID"} over columns ID and Name marks column 0.
void ShowOrderingMarks(TGridView& grid, const TTable& table) {
  const std::vector<std::string> ordering = OrderingFields(table);
  QHeaderView* header = grid.horizontalHeader();
  // Cleared first, so a table without ordering shows no mark.
  header->setSortIndicatorShown(false);
  for (int c = 0; c < grid.Model().columnCount(); ++c)
    for (const std::string& f : ordering)
      if (SameTextI(f, grid.Model().FieldAt(c))) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(c, Qt::AscendingOrder);
      }
}

bool TSelectArticleDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lookup_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The key is swallowed, so the grid's row moves only on the next press.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      grid_->setFocus();
      return true;
    }
  }
  return TPickDialog::eventFilter(watched, event);
}

TChangeFurnDlg::TChangeFurnDlg(const std::string& article, int sideNo, const std::string& comment, float length,
                               int quantity, QWidget* parent)
    : QDialog(parent),
      article_(new QLineEdit(Q(article), this)),
      quantity_(new QSpinBox(this)),
      length_(new QDoubleSpinBox(this)),
      comment_(new QLineEdit(Q(comment), this)),
      side_(new QSpinBox(this)) {
  setWindowTitle(Q("Строка фурнитуры"));
  article_->setObjectName("ArticleEdit");
  // Negative quantities are accepted, down to -9999.
  quantity_->setRange(-9999, 99999);
  quantity_->setValue(quantity);
  length_->setRange(0, 100000);
  length_->setDecimals(1);
  // One decimal is kept, so 12.34 shows and returns as 12.3.
  length_->setValue(length);
  side_->setRange(0, 99);
  side_->setValue(sideNo);
  auto* pick = new QToolButton(this);
  pick->setText("...");
  pick->setToolTip(Q("Выбрать артикул из каталога"));
  connect(pick, &QToolButton::clicked, this, &TChangeFurnDlg::PickArticle);
  auto* articleRow = new QHBoxLayout;
  articleRow->addWidget(article_, 1);
  articleRow->addWidget(pick);
  auto* form = new QFormLayout;
  form->addRow(Q("Артикул"), articleRow);
  form->addRow(Q("Количество"), quantity_);
  form->addRow(Q("L, мм"), length_);
  form->addRow(Q("Комментарий"), comment_);
  form->addRow(Q("Сторона №"), side_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(DialogButtons(this));
  setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * 50);
}

void TChangeFurnDlg::PickArticle() {
  // Without the data module there is no catalog to pick from, and the button does nothing.
  if (!HasDM()) return;
  // Opens the whole catalog (-1, -1), ordered by ID and searched for the typed article, with no
  // target; the result is read from SelectedKey instead.
  TSelectArticleDlg pick(DM().T_Catalog, "ID", Q("Каталог"), -1, -1, article_->text(), "ID",
                         {{"ID", "Код", 16}, {"Name", "Наименование", 40}}, std::nullopt, this);
  // Cancel or an empty key leaves the typed article as it is.
  if (pick.exec() == QDialog::Accepted && !pick.SelectedKey().empty()) article_->setText(Q(pick.SelectedKey()));
}

// Spaces around the article are trimmed; the comment is returned exactly as typed.
std::string TChangeFurnDlg::Article() const { return article_->text().trimmed().toStdString(); }
int TChangeFurnDlg::Quantity() const { return quantity_->value(); }
float TChangeFurnDlg::Length() const { return static_cast<float>(length_->value()); }
std::string TChangeFurnDlg::Comment() const { return comment_->text().toStdString(); }
int TChangeFurnDlg::SideNo() const { return side_->value(); }

TDBLookup2Dlg::TDBLookup2Dlg(TTable& table, std::string keyField, const QString& memoText, const QString& caption,
                             const std::string& filter, const std::vector<TGridColumn>& columns,
                             std::optional<TTargetField> target, QWidget* parent)
    : TPickDialog(table, std::move(keyField), caption, columns, std::move(target), parent) {
  // An empty filter skips the call, which keeps the table's present filter instead of removing it.
  if (!filter.empty()) ApplyNodeFilter(table_, filter);
  if (target_ && target_->table) {
    const std::string current = target_->table->AsString(target_->field);
    // Puts the cursor on the row whose key equals the target's present value, so the list opens on
    // the current choice.
    if (!current.empty()) table_.Locate({keyField_}, {current});
  }
  auto* memo = new QLabel(memoText, this);
  memo->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo);
  layout->addWidget(grid_);
  layout->addWidget(DialogButtons(this));
  resize(640, 360);
}

TAlternativesDlg::TAlternativesDlg(const TRowChoice& choice, QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(choice.caption));
  auto* memo = new QLabel(Q(choice.text), this);
  memo->setWordWrap(true);
  // One row per alternative and one column per title. Texts beyond the titles are dropped, and
  // missing ones leave empty cells.
  list_ = new QTableWidget(static_cast<int>(choice.rows.size()), static_cast<int>(choice.titles.size()), this);
  list_->setObjectName("AlternativesGrid");
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  QStringList titles;
  for (const std::string& t : choice.titles) titles << Q(t);
  list_->setHorizontalHeaderLabels(titles);
  for (int r = 0; r < list_->rowCount(); ++r) {
    const auto& row = choice.rows[static_cast<size_t>(r)];
    for (int c = 0; c < list_->columnCount() && c < static_cast<int>(row.size()); ++c) {
      auto* item = new QTableWidgetItem(Q(row[static_cast<size_t>(c)]));
      // Right-aligns the last column when there are at least three, e.g. the price after the
      // article and the name.
      if (c + 1 == list_->columnCount() && c > 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      list_->setItem(r, c, item);
    }
  }
  list_->resizeColumnsToContents();
  list_->horizontalHeader()->setStretchLastSection(false);
  // The second column takes the spare width.
  if (list_->columnCount() > 1) list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // Same fallback as ChooseRow: an out-of-range current opens on row 0.
  list_->setCurrentCell(choice.current >= 0 && choice.current < list_->rowCount() ? choice.current : 0, 0);
  connect(list_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo);
  layout->addWidget(list_);
  layout->addWidget(DialogButtons(this));
  resize(720, 320);
}

// -1 when the list has no current row; ChooseRow then keeps its own fallback, since it accepts
// only answers in range.
int TAlternativesDlg::CurrentRow() const { return list_->currentRow(); }

int TQtRowChooser::Choose(const TRowChoice& choice) {
  TAlternativesDlg dialog(choice, QApplication::activeWindow());
  dialog.exec();  // OK or Cancel: the row the list stands on is taken
  return dialog.CurrentRow();
}

}  // namespace kvf
