#pragma once
// The component catalog browser ("Справочник комплектующих"): every article of
// the catalog with its currency and price group, read-only, on the shared grid.
#include <QDialog>
#include <functional>

class QPushButton;

namespace kvf {

class TTable;
class TGridView;
class TReportPreviewDlg;

class TCatalogBrowserForm : public QDialog {
 public:
  // `area`: the frame's client area in global coordinates; the window takes
  // it less 50 pixels on every side.
  TCatalogBrowserForm(TTable& catalog, const QRect& area, QWidget* parent = nullptr);
  TGridView& Grid() { return *grid_; }
  // "Печать": the list through the built-in template into the preview,
  // which prints it or saves it as PDF.
  QPushButton* PrintButton() const { return print_; }
  std::function<void(TReportPreviewDlg&)> ShowPreview;  // modal by default; tests look instead

 private:
  TGridView* grid_;
  QPushButton* print_;
};

}  // namespace kvf
