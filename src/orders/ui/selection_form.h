/*
 * TOrderSelectionForm is a QWidget that plays two roles: the frame drives it as a TDocumentWindow
 * (open, save, print, properties, add, delete), and the TSelectionWindow it owns calls back into
 * it as TSelectionWindowHost for the properties dialog, save names, saving and posted messages.
 * The selection's data lives in that logic; the form only shows it and passes actions on, and the
 * dialog edits a TSelectionProps copy.
 */
#pragma once
// The selection window (TOrderSelectionForm) and its properties dialog
// (TSelectionPropDlg), thin Qt views over TSelectionWindow and TSelectionProps.
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "orders/document_window.h"
#include "orders/order_properties.h"
#include "orders/selection_window.h"

class QAction;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvf {

class TRatesEditor;
class TkvfSetup;
struct TkvfConfig;

// Works on a TSelectionProps copy of the selection; only an accepted OK writes it back.
class TSelectionPropDlg : public QDialog {
 public:
  TSelectionPropDlg(TkvfOrderSelection& selection, const TkvfSetup& setup, QWidget* parent = nullptr);
  static bool Execute(TkvfOrderSelection& selection, const TkvfSetup& setup, bool& priceSettingsChanged,
                      QWidget* parent = nullptr);
  QLineEdit* Text(const char* name) const;
  void accept() override;
  bool PriceSettingsChanged() const { return priceChanged_; }

 private:
  TkvfOrderSelection& selection_;
  TSelectionProps props_;
  QDateEdit* date_;
  QDoubleSpinBox* nds_;
  QComboBox* round_;
  QComboBox* priceGroup_;
  QPlainTextEdit* memo_;
  bool priceChanged_ = false;
};

// The document window interface faces the frame; the host interface faces the logic object in
// logic_.
class TOrderSelectionForm : public QWidget, public TDocumentWindow, public TSelectionWindowHost {
 public:
  TOrderSelectionForm(TDocumentFrame& frame, const TkvfConfig& config, TkvfSetup& setup, QWidget* parent = nullptr);
  ~TOrderSelectionForm() override;

  TSelectionWindow& Logic() { return *logic_; }
  QTreeWidget* List() const { return list_; }
  void Refresh();

  // TDocumentWindow
  TDocKind Kind() const override { return TDocKind::Selection; }
  TDocCommandStates CommandStates() const override;
  void Activated() override;
  // A new selection starts by opening its properties dialog.
  void InitDocument() override { Properties(); }
  bool IsNew() const override { return logic_->IsNew(); }
  std::string FileName() const override { return logic_->FileName(); }
  std::string ProposedFileName() const override { return logic_->ProposedFileName(); }
  bool OpenFile(const std::string& file) override;
  bool SaveFile(const std::string& file) override;
  void Properties() override;
  void Print() override;  // the print dialog of the selection's report templates
  void Add() override;
  void Delete() override;
  void SetSourceRegistry(TDocumentWindow* registry) override;

  // TSelectionWindowHost
  bool RunPropertiesDialog(TkvfOrderSelection& selection, bool& priceSettingsChanged) override;
  std::optional<std::string> ChooseSaveName(const std::string& proposed) override;
  bool SaveThroughFrame(bool saveAs) override;
  // message is handled later, after the current event, and only while the form still exists.
  void Post(int message) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Intercepts drops on the list's viewport so that rows are reordered by the logic.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus(QMenuBar* bar);
  void FillRow(QTreeWidgetItem* item, int index, bool refreshed);
  void AddFromRegistry();  // UM_ADDREGORDERS

  TDocumentFrame& frame_;
  const TkvfConfig& config_;
  TkvfSetup& setup_;
  // Owned by the form and created with the form itself as its host.
  std::unique_ptr<TSelectionWindow> logic_;
  // Turns null by itself when the registry's widget is destroyed.
  QPointer<QWidget> source_;
  QLabel* status_[2] = {};
  QTreeWidget* list_;
  // True while Refresh rebuilds the list; the list's change handlers ignore signals then.
  bool filling_ = false;
};

}  // namespace kvf
