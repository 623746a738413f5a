#pragma once
// "Дизайнер отчетов": the page of a template with its bands stacked as they
// print and their objects in place; select, move and resize with the mouse
// and the keys (on the millimetre grid), a tool bar to add objects and bands,
// the property panel, the list of the binding's names, preview on a document,
// save. A thin view over TReportDesigner.
#include <QDialog>
#include <functional>
#include <map>
#include <vector>
#include <string>

#include "reports/designer.h"

class QAction;
class QPointF;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QToolBar;
class QTreeWidget;

namespace kvf {

class TDesignerCanvas;
class TReportPreviewDlg;

class TReportDesignerDlg : public QDialog {
 public:
  // `reportDir`: where "Открыть" and "Сохранить как" start.
  explicit TReportDesignerDlg(const std::string& reportDir, QWidget* parent = nullptr);
  ~TReportDesignerDlg() override;

  TReportDesigner& Designer() { return designer_; }
  // Opens a template; a file that does not parse is reported and nothing changes.
  bool OpenFile(const std::string& file);
  bool SaveFile(const std::string& file);  // empty: its own name (asked when new)
  // The template as it stands, printed for an order (.kfo370) or a selection
  // (.kfs370) file through the report binding, into the preview.
  bool PreviewDocument(const std::string& documentFile);

  QAction* Action(const std::string& name) const;
  QWidget* Canvas() const;
  // A point of the page in the canvas's pixels, given in mm of a band's body.
  QPointF CanvasPoint(int band, double x, double y) const;
  double CanvasScale() const;  // pixels per millimetre
  void Zoom(double factor);    // the canvas's scale, within 1.5 to 12 pixels per millimetre
  QTreeWidget* NameList() const { return names_; }
  QPlainTextEdit* TextEdit() const { return text_; }
  // The property panel's values written into the selected object or band.
  void ApplyProperties();

  std::function<void(TReportPreviewDlg&)> ShowPreview;  // modal by default
  // Asked for file names; tests put their own.
  std::function<std::string(bool save, const std::string& proposed)> ChooseFile;
  std::function<std::string()> ChooseDocument;

 public:
  void reject() override;  // asks to save a changed template first

 private:
  void BuildToolBar(QToolBar* bar);
  void BuildPanel(QWidget* panel);
  void Refresh();  // the canvas, the panel and the commands after a change
  void ShowProperties();
  bool AskSave();  // false: the user cancelled
  void Guard(const std::function<void()>& edit);  // an edit's error shown, the rest goes on
  QAction* AddAction(const std::string& name, const QString& text, const QKeySequence& key,
                     const std::function<void()>& run);

  TReportDesigner designer_;
  std::string reportDir_;
  std::map<std::string, QAction*> actions_;
  TDesignerCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QTreeWidget* names_ = nullptr;
  // object properties
  QLineEdit* objName_ = nullptr;
  QDoubleSpinBox *x_ = nullptr, *y_ = nullptr, *w_ = nullptr, *h_ = nullptr, *fontSize_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QCheckBox *bold_ = nullptr, *italic_ = nullptr, *underline_ = nullptr, *wrap_ = nullptr, *stretch_ = nullptr,
            *stretchToBand_ = nullptr, *frameL_ = nullptr, *frameT_ = nullptr, *frameR_ = nullptr, *frameB_ = nullptr;
  QComboBox *align_ = nullptr, *valign_ = nullptr;
  QLineEdit *fill_ = nullptr, *color_ = nullptr;
  // band properties
  QLineEdit* bandName_ = nullptr;
  QDoubleSpinBox* bandHeight_ = nullptr;
  QComboBox *dataset_ = nullptr, *master_ = nullptr;
  QLineEdit *condition_ = nullptr, *visibleIf_ = nullptr;
  QCheckBox *bStretch_ = nullptr, *keepTogether_ = nullptr, *breakBefore_ = nullptr, *breakAfter_ = nullptr,
            *repeat_ = nullptr, *atBottom_ = nullptr, *ifEmpty_ = nullptr;
  // The panel's fields, each widget with the field it shows and sets: walked
  // alike by ShowProperties and ApplyProperties (a disabled widget sets nothing).
  template <typename Record, typename Widget, typename Value>
  struct TPanelField {
    Widget* widget;
    Value& (*field)(Record&);
  };
  template <typename Record>
  struct TPanelFields {
    std::vector<TPanelField<Record, QCheckBox, bool>> checks;
    std::vector<TPanelField<Record, QDoubleSpinBox, double>> numbers;
    std::vector<TPanelField<Record, QLineEdit, std::string>> texts;
    void Show(Record record) const;
    void Apply(Record& record) const;
  };
  TPanelFields<TReportObject> objectFields_;
  TPanelFields<TReportBand> bandFields_;
  QLineEdit* title_ = nullptr;
  bool filling_ = false;
};

}  // namespace kvf
