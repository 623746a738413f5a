#pragma once
// The preview of a prepared report: its pages one at a time, page moves,
// zoom (steps, page width, whole page), print and save as PDF. A thin view
// over TReportPreviewModel.
#include <QDialog>
#include <map>
#include <string>

#include "reports/prepared.h"
#include "reports/preview.h"

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace kvf {

class TPreviewPage;

class TReportPreviewDlg : public QDialog {
 public:
  // `printerName`: the printer "Печать" starts on (empty: the default one).
  TReportPreviewDlg(const TPreparedReport& report, const std::string& title, const std::string& printerName = {},
                    QWidget* parent = nullptr);
  ~TReportPreviewDlg() override;

  TReportPreviewModel& Model() { return model_; }
  QAction* Action(const std::string& name) const;  // "First", "Prior", "Next", "Last", "ZoomIn", "ZoomOut", "Print", "SavePdf"
  QComboBox* ZoomCombo() const { return zoom_; }
  QSpinBox* PageEdit() const { return pageEdit_; }
  // Saves the report as a PDF without asking for the name; false after the error was shown.
  bool SavePdf(const std::string& file);
  // The page in view, refreshed after every move and zoom.
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddAction(const std::string& name, const QString& text, const QKeySequence& key, void (TReportPreviewDlg::*slot)());
  void First();
  void Prior();
  void Next();
  void Last();
  void ZoomIn();
  void ZoomOut();
  void ZoomChosen(int index);
  void PrintReport();
  void SavePdfAs();

  const TPreparedReport& report_;
  std::string title_, printerName_;
  TReportPreviewModel model_;
  std::map<std::string, QAction*> actions_;
  TPreviewPage* page_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QSpinBox* pageEdit_ = nullptr;
  QLabel* pageOf_ = nullptr;
  QComboBox* zoom_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace kvf
