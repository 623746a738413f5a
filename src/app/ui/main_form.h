#pragma once
// TMainForm: the multi-document frame of korvane, a thin Qt view over
// TMainController. It builds the menu, the three tool bars and the status bar,
// hosts the document windows in a QMdiArea, reports their activation and
// closing to the controller and shows whatever state the controller computes.
// Document windows are made by factories that the order, selection and
// registry windows register; a kind without a factory cannot be opened.
#include <QMainWindow>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_controller.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPrinter;
class QToolBar;

namespace kvf {

class TImpactWindow;

class TConfigStore;
class TPostedActions;
class TkvfSetup;
struct TkvfConfig;

class TMainForm : public QMainWindow, public TMainView, public TDocumentFrame {
  Q_OBJECT

 public:
  // The widget a factory returns must also be a TDocumentWindow.
  using TDocumentFactory = std::function<QWidget*(TDocumentFrame& frame)>;

  TMainForm(TkvfConfig& config, TkvfSetup& setup, TConfigStore& store, TPostedActions& posted,
            std::string programDir);
  ~TMainForm() override;

  TMainController& Controller() { return controller_; }
  void SetDocumentFactory(TDocKind kind, TDocumentFactory factory);
  // Tests answer the dialogs in place of a person.
  std::function<bool(TMainDialog)> dialogHook;
  std::function<std::optional<TFileChoice>(const TFileDialogSpec&)> fileDialogHook;

  QAction* Action(TMainCommand command) const;
  QToolBar* Band(int band) const;
  QMdiArea* MdiArea() const { return mdi_; }
  QMdiSubWindow* SubWindowOf(const TDocumentWindow& window) const;
  // Status bar panels 0..3 (panel 0 shows the hints).
  void SetStatusText(int panel, const QString& text);
  QString StatusText(int panel) const;
  // Shows the frame in the state InitializeMain took from the settings.
  void ShowInState();

  // TMainView
  TDocumentWindow* CreateDocument(TDocKind kind) override;
  bool CanCreate(TDocKind kind) const override;
  void ShowDocument(TDocumentWindow& window, int state) override;
  void BringToFront(TDocumentWindow& window) override;
  void SetDocumentState(TDocumentWindow& window, int state) override;
  int MainWindowState() const override;
  void SetMainWindowState(int state) override;
  bool CloseDocument(TDocumentWindow& window) override;
  void Arrange(TArrange how) override;
  void CloseFrame() override { close(); }
  void StateChanged() override;
  std::optional<TFileChoice> ChooseFiles(const TFileDialogSpec& spec) override;
  bool RunDialog(TMainDialog dialog) override;
  bool HasDialog(TMainDialog dialog) const override;

  // TDocumentFrame
  bool SaveDocument(TDocumentWindow& window) override { return controller_.SaveDocument(window); }
  bool SaveDocumentAs(TDocumentWindow& window) override { return controller_.SaveDocumentAs(window); }
  std::optional<std::string> ChooseSaveName(TDocumentWindow& window, const std::string& proposed) override {
    return controller_.ChooseSaveName(window, proposed);
  }
  std::optional<std::string> ChooseOrderFile() override;
  bool OpenDocument(TDocKind kind, const std::string& file) override { return controller_.OpenDocument(kind, file); }
  void SetStatusText(int panel, const std::string& text) override { SetStatusText(panel, QString::fromStdString(text)); }
  void DocumentStateChanged() override { controller_.DocumentStateChanged(); }

  // "Сервис" -> "Проверить новый каталог...": the registry's orders against a
  // chosen catalog folder, in the impact window (returned; null when nothing ran).
  TImpactWindow* CheckNewCatalog();
  std::function<std::optional<std::string>()> catalogFolderHook;  // tests choose the folder

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::optional<std::string> ChooseCatalogFolder();
  void BuildActions();
  void BuildMenus();
  void BuildToolBars();
  void BuildStatusBar();
  void FillWindowMenu();
  void ArrangeIcons();
  TDocumentWindow* DocumentOf(QMdiSubWindow* sub) const;
  QAction* Add(TMainCommand command, const char* name, const char* caption, const QKeySequence& shortcut = {},
               const char* hint = nullptr);

  TMainController controller_;
  QMdiArea* mdi_;
  std::map<TMainCommand, QAction*> actions_;  // the first action of each command (its menu item)
  std::vector<std::pair<TMainCommand, QAction*>> commandActions_;  // every action, buttons and pop-ups too
  std::map<TDocKind, TDocumentFactory> factories_;
  std::map<QMdiSubWindow*, TDocumentWindow*> documents_;
  QToolBar* bands_[3] = {};
  QLabel* panels_[4] = {};
  QMenu* windowMenu_ = nullptr;
  int pendingState_ = 0;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace kvf
