#pragma once
// TOrderListForm ("Реестр заказов"): the registry window, a thin Qt view over
// TRegistryWindow on the shared grid: the registry page (multi-row selection,
// alternating rows, titles that sort) and the particulars page (the file
// reference and the note editable), the registry menu; the frame's registry
// tool bar reaches it through TDocumentWindow.
#include <QWidget>
#include <memory>

#include "orders/document_window.h"
#include "orders/registry_window.h"

class QAction;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QTabWidget;

namespace kvf {

class TGridView;
class TkvfSetup;
struct TkvfConfig;

class TOrderListForm : public QWidget, public TDocumentWindow {
 public:
  TOrderListForm(TDocumentFrame& frame, const TkvfConfig& config, TkvfSetup& setup, QWidget* parent = nullptr);
  ~TOrderListForm() override;

  TRegistryWindow& Logic() { return *logic_; }
  TGridView& Grid() { return *grid_; }
  QAction* Action(const char* name) const;
  void UpdateStates();

  // TDocumentWindow
  TDocKind Kind() const override { return TDocKind::Registry; }
  TDocCommandStates CommandStates() const override;
  void Activated() override {
    RefreshIfChanged();
    UpdateStates();
  }
  // Reloads the rows when another program changed the registry (every
  // activation, and every kWatchMs while the list page is shown).
  void RefreshIfChanged();
  static constexpr int kWatchMs = 2000;
  bool HasSelectedRows() const override;
  std::vector<std::pair<std::string, std::string>> TakeSelectedOrders() override;
  void RegisterOrder() override;
  void OpenRegistered() override;
  void DeleteRegistered() override { Delete(true); }
  void Archive() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus(QMenuBar* bar);
  std::vector<TBookmark> Marked() const;
  void Delete(bool ask);
  void OpenCurrent();  // UM_OPENREGORDER
  void ShowParticulars();

  TDocumentFrame& frame_;
  const TkvfConfig& config_;
  TkvfSetup& setup_;
  std::unique_ptr<TRegistryWindow> logic_;
  QTabWidget* pages_;
  TGridView* grid_;
  QLineEdit* fileEdit_;
  QPlainTextEdit* memo_;
  std::vector<QLineEdit*> details_;
};

}  // namespace kvf
