#pragma once
// The catalog pick dialogs: a complect with its group tree, an article with its
// group tree and incremental search, one fittings line, and one row of any
// table (the engine's choice among alternative articles). Each leaves the
// table's filter, filtered state and ordering as it found them, whatever the
// result; a double click or Enter in the grid confirms; F3 switches the grid
// between row and cell selection.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "catalog/pick_logic.h"
#include "catalog/row_chooser.h"
#include "catalog/ui/grid_view.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QDoubleSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

class QTableWidget;

namespace kvf {

class TTable;

// A field of another table that receives the chosen key.
struct TTargetField {
  TTable* table = nullptr;
  std::string field;
};

// The title of each column the table is now ordered by carries the sort mark.
void ShowOrderingMarks(TGridView& grid, const TTable& table);

// The common part: the table's state kept, the grid, OK and "Отмена".
class TPickDialog : public QDialog {
 public:
  TGridView& Grid() { return *grid_; }
  // The key of the row chosen with OK; empty when none.
  const std::string& SelectedKey() const { return selected_; }
  void accept() override;

 protected:
  TPickDialog(TTable& table, std::string keyField, const QString& caption, const std::vector<TGridColumn>& columns,
              std::optional<TTargetField> target, QWidget* parent);
  bool eventFilter(QObject* watched, QEvent* event) override;

  TTable& table_;
  TTableStateKeeper keep_;  // first in, last out: restores after everything else
  std::string keyField_;
  std::optional<TTargetField> target_;
  TGridView* grid_;
  std::string selected_;
};

class TSelectComplectDlg : public TPickDialog {
 public:
  // expandGroup -1: the whole tree open; selectGroup -1: the first node.
  TSelectComplectDlg(TTable& table, std::string keyField, const QString& caption, int expandGroup, int selectGroup,
                     const std::vector<TGridColumn>& columns, std::optional<TTargetField> target = {},
                     QWidget* parent = nullptr);
  QTreeWidget* Tree() const { return tree_; }
  void SelectNode(QTreeWidgetItem* item);

 private:
  QTreeWidget* tree_;
};

class TSelectArticleDlg : public TPickDialog {
 public:
  TSelectArticleDlg(TTable& table, std::string keyField, const QString& caption, int expandGroup, int selectGroup,
                    const QString& initialText, const std::string& sortField, const std::vector<TGridColumn>& columns,
                    std::optional<TTargetField> target = {}, QWidget* parent = nullptr);
  QTreeWidget* Tree() const { return tree_; }
  QLineEdit* LookupEdit() const { return lookup_; }
  QComboBox* SearchFieldCombo() const { return searchField_; }
  QLabel* FilterName() const { return filterName_; }
  void SelectNode(QTreeWidgetItem* item);
  void SortBy(const std::string& field);  // what a click on the column's title does
  std::string SearchField() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowSortMarks();
  QTreeWidget* tree_;
  QLineEdit* lookup_;
  QComboBox* searchField_;
  QLabel* filterName_;
};

// One fittings line: article, quantity, length, comment, side.
class TChangeFurnDlg : public QDialog {
 public:
  TChangeFurnDlg(const std::string& article, int sideNo, const std::string& comment, float length, int quantity,
                 QWidget* parent = nullptr);
  std::string Article() const;
  int Quantity() const;
  float Length() const;
  std::string Comment() const;
  int SideNo() const;
  QLineEdit* ArticleEdit() const { return article_; }

 private:
  void PickArticle();
  QLineEdit* article_;
  QSpinBox* quantity_;
  QDoubleSpinBox* length_;
  QLineEdit* comment_;
  QSpinBox* side_;
};

// One row of a table, with a text above the grid; `filter`, when given,
// replaces the table's filter while open. On OK the table stands on the row.
class TDBLookup2Dlg : public TPickDialog {
 public:
  TDBLookup2Dlg(TTable& table, std::string keyField, const QString& memoText, const QString& caption,
                const std::string& filter, const std::vector<TGridColumn>& columns,
                std::optional<TTargetField> target = {}, QWidget* parent = nullptr);
};

// "Список артикулов": the alternatives with their article, name and price,
// opened on the row the engine would take.
class TAlternativesDlg : public QDialog {
 public:
  explicit TAlternativesDlg(const TRowChoice& choice, QWidget* parent = nullptr);
  QTableWidget* Grid() const { return list_; }
  int CurrentRow() const;

 private:
  QTableWidget* list_;
};

// The engine's choice among alternative articles, asked with TAlternativesDlg.
class TQtRowChooser : public TRowChooser {
 public:
  int Choose(const TRowChoice& choice) override;
};

}  // namespace kvf
