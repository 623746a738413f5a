#pragma once
// The component catalog browser ("Справочник комплектующих"): every article of
// the catalog with its currency and price group, read-only, on the shared grid.
// Typing in "Поиск" moves to the first article whose chosen column starts with
// the text (as in the pick dialogs); a click on a column's title orders by it
// where the catalog has an index for it. The table's order and filter are
// back as they were when the window closes.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvf {

class TTable;
class TGridView;
class TReportPreviewDlg;
class TTableStateKeeper;

class TCatalogBrowserForm : public QDialog {
 public:
  // `area`: the frame's client area in global coordinates; the window takes
  // it less 50 pixels on every side.
  TCatalogBrowserForm(TTable& catalog, const QRect& area, QWidget* parent = nullptr);
  ~TCatalogBrowserForm() override;
  TGridView& Grid() { return *grid_; }
  QLineEdit* LookupEdit() const { return lookup_; }
  QComboBox* SearchFieldCombo() const { return searchField_; }
  QLabel* NotFoundLabel() const { return notFound_; }
  // What a click on the column's title does; false (the message shown) without an index for it.
  bool SortBy(const std::string& field);
  // "Печать": the list through the built-in template into the preview,
  // which prints it or saves it as PDF.
  QPushButton* PrintButton() const { return print_; }
  std::function<void(TReportPreviewDlg&)> ShowPreview;  // modal by default; tests look instead

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TTable& catalog_;
  std::unique_ptr<TTableStateKeeper> keep_;
  TGridView* grid_;
  QLineEdit* lookup_;
  QComboBox* searchField_;
  QLabel* notFound_;
  QPushButton* print_;
};

}  // namespace kvf
