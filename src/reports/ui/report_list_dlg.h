#pragma once
// "Печать": the report templates of the document's group with the printer,
// "Показать все", preview, print with copies and group print. A thin view over
// TReportList; each run binds the document, builds the report and shows or
// prints it.
#include <QDialog>
#include <functional>
#include <memory>

#include "reports/binding.h"
#include "reports/report_list.h"

class QCheckBox;
class QComboBox;
class QPrinter;
class QPushButton;
class QTableWidget;

namespace kvf {

class TReportPreviewDlg;

class TReportListDlg : public QDialog {
 public:
  // One of `order` and `selection`; neither is owned.
  TReportListDlg(TkvfOrder* order, TkvfOrderSelection* selection, QWidget* parent = nullptr);
  ~TReportListDlg() override;

  // Execute: the list of the document's group read and the dialog shown
  // modally. A list that cannot be read is reported and nothing is shown.
  static void Execute(TkvfOrder* order, TkvfOrderSelection* selection, QWidget* parent);

  // Reads the list again (under "Показать все" as checked); false after the error was shown.
  bool Rebuild();
  TReportList& List() { return list_; }
  QComboBox* PrinterCombo() const { return printers_; }
  QTableWidget* Grid() const { return grid_; }
  QCheckBox* ShowAllCheck() const { return showAll_; }
  QPushButton* Button(const char* name) const;

  // The printer of a name of PrinterCombo; null when none can be had. Tests put their own.
  std::function<std::unique_ptr<QPrinter>(const QString& name, const std::string& title)> MakePrinter;
  // The "Файл PDF..." entry: the file to write, asked under the report's
  // title; empty when the user cancelled. Tests put their own.
  std::function<std::string(const std::string& title)> AskPdfFile;
  // Shows a preview (modally by default).
  std::function<void(TReportPreviewDlg&)> ShowPreview;

  static QString PdfFileEntry();  // "Файл PDF..."

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillGrid();
  void TakeGrid();  // the grid's edits into the rows
  // One template run: copies 0 previews. A template that cannot be read is
  // reported and nothing runs; build errors go to the caller.
  void Run(const std::string& path, int copies);
  void Preview();
  void Print();
  void RunCurrent(bool print);  // the current row; an error of the run is shown
  void PrintGroup();

  TkvfOrder* order_;
  TkvfOrderSelection* selection_;
  TDM_Report binding_;
  TReportList list_;
  int group_;
  QComboBox* printers_;
  QTableWidget* grid_;
  QCheckBox* showAll_;
};

}  // namespace kvf
