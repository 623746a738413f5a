#pragma once
// TOrderForm: the order window, a thin Qt view over TOrderWindow. The list of
// positions with their check boxes, the sketch and particulars of the selected
// one, the order's status line, its menus; the frame's document commands reach
// it through TDocumentWindow, and it answers the order logic's dialogs.
#include <QWidget>
#include <memory>
#include <vector>

#include "orders/document_window.h"
#include "orders/order_window.h"

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvf {

class TSketchView;
class TkvfSetup;
struct TkvfConfig;

class TOrderForm : public QWidget, public TDocumentWindow, public TOrderWindowHost {
 public:
  TOrderForm(TDocumentFrame& frame, const TkvfConfig& config, TkvfSetup& setup, std::string programDir,
             QWidget* parent = nullptr);
  ~TOrderForm() override;

  TOrderWindow& Logic() { return *logic_; }
  QTreeWidget* List() const { return list_; }
  QAction* Action(const char* name) const;
  // The list, the sketch, the status line, the caption and the frame's commands anew.
  void Refresh();

  // TDocumentWindow
  TDocKind Kind() const override { return TDocKind::Order; }
  TDocCommandStates CommandStates() const override;
  void Activated() override;
  void InitDocument() override { Properties(); }
  bool IsNew() const override { return logic_->IsNew(); }
  std::string FileName() const override { return logic_->FileName(); }
  std::string ProposedFileName() const override { return logic_->ProposedFileName(); }
  bool OpenFile(const std::string& file) override;
  bool SaveFile(const std::string& file) override;
  void Properties() override;
  void Add() override;
  void Edit() override;
  void Delete() override;
  void Print() override;  // the print dialog of the order's report templates

  // TOrderWindowHost
  bool RunPositionDialog(TkvfOrder& order, TkvfConstruction& position) override;
  bool RunFittingsDialog(TkvfConstruction& position) override;
  bool RunSizesDialog(TkvfOrder& order, TkvfConstruction& position, const TOutlineParams& sizes,
                      bool& needsFittings) override;
  bool RunPropertiesDialog(TkvfOrder& order, bool& priceSettingsChanged) override;
  std::optional<std::string> ChooseSaveName(const std::string& proposed) override;
  bool SaveThroughFrame(bool saveAs) override;
  void Post(int message) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus(QMenuBar* bar);
  void FillRow(QTreeWidgetItem* item, int index);
  void ShowSelected();
  void Find();
  void Recalc();
  void Resize();
  std::vector<int> SelectedRows() const;

  TDocumentFrame& frame_;
  TkvfSetup& setup_;
  std::unique_ptr<TOrderWindow> logic_;
  QLabel* status_[4] = {};
  QTreeWidget* list_;
  TSketchView* sketch_;
  QPlainTextEdit* info_;
  bool filling_ = false;
};

}  // namespace kvf
