#pragma once
// TMainController: the logic of the main window without a window. It keeps the
// document windows in the order they were opened and the active one, routes
// every command of the menu and the tool bars to the active window by its kind,
// computes which commands are enabled and which tool bands show, runs the open
// and save dialogs of documents, performs the posted start-up actions and the
// start and end of the frame (InitializeMain, Shutdown). The Qt main window is
// a thin view over it (TMainView); tests drive it with a scripted view.
#include <optional>
#include <string>
#include <vector>

#include "orders/document_window.h"
#include "core/datetime.h"

namespace kvf {

class TConfigStore;
class TDM;
class TPostedActions;
class TkvfSetup;
struct TkvfConfig;

enum class TMainCommand {
  OrderList, NewDefault, NewOrder, NewSelection, Open, OpenOrders, OpenSelections,
  Save, SaveAs, SaveAll, Close, CloseAll, PrinterSetup, ReportDesign, Exit,
  CurrencyRates, FirmInfo, Options, FTPSetup, Catalog, PriceGroups,
  Cascade, Tile, ArrangeIcons, MinimizeAll,
  AboutUs, DebugMode, About,
  Properties, Add, Edit, Delete, Print,
  Register, OpenRegistered, DeleteRegistered, Archive,
};

// The dialogs the frame opens; RunDialog returns true when one closed with OK.
enum class TMainDialog {
  CurrencyRates, FirmInfo, Options, PriceGroups, Presentation, About, Catalog, PrinterSetup, ReportDesigner,
  FTPSetup,
};

enum class TArrange { Cascade, Tile, Icons };

class TMainView {
 public:
  virtual ~TMainView() = default;
  // A new document window of the kind, not shown yet; null when this program
  // cannot open such windows (yet).
  virtual TDocumentWindow* CreateDocument(TDocKind kind) = 0;
  virtual bool CanCreate(TDocKind kind) const = 0;
  // Shows a new window in the frame in the state (0 normal, 1 minimised,
  // 2 maximised) and makes it the active one.
  virtual void ShowDocument(TDocumentWindow& window, int state) = 0;
  virtual void BringToFront(TDocumentWindow& window) = 0;
  virtual void SetDocumentState(TDocumentWindow& window, int state) = 0;
  virtual int MainWindowState() const = 0;
  virtual void SetMainWindowState(int state) = 0;
  // False when the window refused to close (its own question was cancelled).
  virtual bool CloseDocument(TDocumentWindow& window) = 0;
  virtual void Arrange(TArrange how) = 0;
  virtual void CloseFrame() = 0;
  // The commands' states changed: enabled, visible, checked, bands, captions.
  virtual void StateChanged() = 0;
  virtual std::optional<TFileChoice> ChooseFiles(const TFileDialogSpec& spec) = 0;
  virtual bool RunDialog(TMainDialog dialog) = 0;
  // False for a dialog this program does not have (yet): its command is disabled.
  virtual bool HasDialog(TMainDialog dialog) const = 0;
};

class TMainController {
 public:
  TMainController(TMainView& view, TkvfConfig& config, TkvfSetup& setup, TConfigStore& store,
                  TPostedActions& posted, std::string programDir);

  // The start-up step of the frame: the three databases, the catalog tables,
  // the settings, the window state and the posted start-up actions. False when
  // the settings file is missing: the program is to end (the warning shown).
  // Other failures are shown and the run goes on.
  bool InitializeMain(TDM& dm, TDateTime today);
  // The end of the frame: the databases closed, the window state stored into
  // the settings and the settings saved (when they were loaded).
  void Shutdown(TDM* dm);

  // "Korvane ФУРНИТУРА: [Demo]"
  std::string Caption() const;
  // "Курсы валют на 12.12.2026"
  std::string CurrencyCaption(TDateTime today) const;

  void Execute(TMainCommand command);
  bool IsEnabled(TMainCommand command) const;
  bool IsVisible(TMainCommand command) const;
  bool IsChecked(TMainCommand command) const { return command == TMainCommand::DebugMode && DebugMode(); }
  bool DebugMode() const;
  // Band 0 (main) always; 1 (order and selection) and 2 (registry) by the active window.
  bool BandVisible(int band) const;

  // The view reports the windows: activated (null: the frame itself) and closed.
  void DocumentActivated(TDocumentWindow* window);
  void DocumentClosed(TDocumentWindow* window);
  // A document window's own command states changed.
  void DocumentStateChanged() { view_.StateChanged(); }

  const std::vector<TDocumentWindow*>& Documents() const { return documents_; }
  TDocumentWindow* Active() const { return active_; }
  TDocumentWindow* Registry() const;

  // The open dialog as a command from `from` would show it.
  TFileDialogSpec OpenDialogSpec(TMainCommand from) const;
  TFileDialogSpec SaveDialogSpec(const TDocumentWindow& window) const;
  // Saving as the order and selection windows ask for it when they close.
  bool SaveDocument(TDocumentWindow& window);
  bool SaveDocumentAs(TDocumentWindow& window);
  // The save dialog of the window with another proposed name.
  std::optional<std::string> ChooseSaveName(const TDocumentWindow& window, const std::string& proposed);
  // A new window of the kind on the file, as "Открыть..." makes it; false when it did not load.
  bool OpenDocument(TDocKind kind, const std::string& file);
  // Closes every document window, last first; false when one refused (the
  // frame then stays open with the rest).
  bool CloseAllDocuments();

  // The posted start-up actions.
  void OpenOrderList();   // UM_OPENORDERLIST
  void ShowPresentation();  // UM_PRESENTATION
  // UM_CURRENCYRATES (with the start-up's date) and the menu item (today):
  // confirmed rates are remembered for `day`.
  void CurrencyRates(TDateTime day);

 private:
  bool ActiveIs(TDocKind kind) const { return active_ && active_->Kind() == kind; }
  bool IsDocument(const TDocumentWindow* window) const;
  TDocumentWindow* CreateDocument(TDocKind kind, TDocumentWindow* sourceRegistry = nullptr);
  void Open(TMainCommand from);
  void SaveAll();
  void MinimizeAll();
  void Route(TMainCommand command);
  void PostTo(TDocumentWindow* window, int message);

  TMainView& view_;
  TkvfConfig& config_;
  TkvfSetup& setup_;
  TConfigStore& store_;
  TPostedActions& posted_;
  std::string programDir_;
  std::vector<TDocumentWindow*> documents_;  // in the order they were opened
  TDocumentWindow* active_ = nullptr;
};

}  // namespace kvf
