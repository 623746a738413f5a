/*
 * Connects the main window's view to its document windows. At start it connects the catalog,
 * registry and report databases and loads the setup. It keeps documents_, the tracked windows, and
 * active_, the current one. From the active window's kind and command states it decides which main
 * commands are visible and enabled. Commands run here, through view dialogs, or by routing to the
 * active window. Deferred work goes through posted actions, and any window those actions capture
 * is checked against documents_ again when they run. The view reports activation and closing
 * through DocumentActivated and DocumentClosed, which keep documents_ and active_ consistent.
 */
#include "app/main_controller.h"

#include <algorithm>
#include <fmt/format.h>

#include "catalog/dm.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/cp1251.h"
#include "core/posted_actions.h"
#include "core/prompts.h"
#include "core/recent_folders.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "orders/registry_store.h"

namespace kvf {
namespace {

// The filter holds description and pattern pairs; FilterIndex counts pairs from 1. Entry 1 is
// current orders, entry 2 is older .kfo orders and entry 3 is selections.
constexpr const char* kOpenFilter = "Заказ 370 (*.kfo370)|*.kfo370|Заказ 317 (*.kfo)|*.kfo|Выборка (*.kfs370)|*.kfs370";
constexpr int kOrderEntry = 1;
constexpr int kSelectionEntry = 3;

// Only order and selection windows count here; the registry window is excluded from saving and
// from the document commands.
bool IsDocumentKind(const TDocumentWindow& w) { return w.Kind() == TDocKind::Order || w.Kind() == TDocKind::Selection; }

}  // namespace

TMainController::TMainController(TMainView& view, TkvfConfig& config, TkvfSetup& setup, TConfigStore& store,
                                 TPostedActions& posted, std::string programDir)
    : view_(view), config_(config), setup_(setup), store_(store), posted_(posted), programDir_(std::move(programDir)) {}

// Returns false only when no setup file is found. A setup that fails to load still returns true,
// and the run goes on with the defaults.
bool TMainController::InitializeMain(TDM& dm, TDateTime today) {
  // Each alias on its own: a missing catalog folder must not keep the registry
  // and the report list from opening, nor the settings from being read.
  const std::pair<const char*, const std::string*> aliases[] = {
      {"KMDB_Catalog", &config_.CatalogDir}, {"KMDB_Registry", &config_.RegistryDir}, {"KMDB_Report", &config_.ReportDir}};
  for (const auto& [alias, folder] : aliases) {
    try {
      // The registry is connected from the whole configuration, not only from the folder listed in
      // the table.
      if (SameTextI(alias, "KMDB_Registry"))
        ConnectRegistry(dm, config_);  // the folder's file or the configuration's server
      else
        dm.ConnectDatabase(alias, *folder);
    } catch (const EKvfError& e) {
      ShowError(e.what());
    }
  }
  // Tables that fail to open are reported one by one and do not stop start-up.
  for (const std::string& problem : dm.OpenTables()) ShowError(problem);
  bool loaded = false;
  try {
    loaded = setup_.Load(config_, store_, [](const std::string& problem) { ShowError(problem); });
  } catch (const EKvfError& e) {
    ShowError(e.what());  // the run goes on with the defaults; the damaged file is not written
    return true;
  }
  if (!loaded) {
    ShowWarning("Не найден файл конфигурации!\r\nПроизведите установку в панели управления.");
    return false;
  }
  view_.SetMainWindowState(setup_.MainWinState);
  // Start-up actions are posted rather than run, so they happen after initialization returns. They
  // capture this, so the controller must outlive the posted queue. Unknown message codes are
  // ignored.
  for (int message : StartUpMessages(config_, setup_, programDir_, today)) {
    switch (message) {
      case UM_OPENORDERLIST: posted_.Post(message, [this] { OpenOrderList(); }); break;
      case UM_PRESENTATION: posted_.Post(message, [this] { ShowPresentation(); }); break;
      case UM_CURRENCYRATES: posted_.Post(message, [this, today] { CurrencyRates(today); }); break;
      default: break;
    }
  }
  view_.StateChanged();
  return true;
}

// Setup is saved only when it loaded, so a run on defaults after a failed load leaves the damaged
// file untouched.
void TMainController::Shutdown(TDM* dm) {
  if (dm) dm->DisconnectAll();
  setup_.MainWinState = view_.MainWindowState();
  if (setup_.Loaded) setup_.Save(config_, store_, [](const std::string& problem) { ShowError(problem); });
}

std::string TMainController::Caption() const { return fmt::format("Korvane ФУРНИТУРА: [{}]", config_.ConfigName); }

std::string TMainController::CurrencyCaption(TDateTime today) const {
  return "Курсы валют на " + FormatDate(today);
}

bool TMainController::DebugMode() const { return setup_.DebugMode; }

// Returns the first registry window, or null. OpenOrderList and the OrderList command look here
// before creating one.
TDocumentWindow* TMainController::Registry() const {
  for (TDocumentWindow* w : documents_)
    if (w->Kind() == TDocKind::Registry) return w;
  return nullptr;
}

// Compares pointers only, so a stale pointer held by a posted action or by a copied list is
// recognized as no longer tracked.
bool TMainController::IsDocument(const TDocumentWindow* window) const {
  return window && std::find(documents_.begin(), documents_.end(), window) != documents_.end();
}

// Band 0 is always shown, band 1 only for an active order or selection, and band 2 only for an
// active registry.
bool TMainController::BandVisible(int band) const {
  switch (band) {
    case 0: return true;
    case 1: return ActiveIs(TDocKind::Order) || ActiveIs(TDocKind::Selection);
    case 2: return ActiveIs(TDocKind::Registry);
    default: return false;
  }
}

bool TMainController::IsVisible(TMainCommand command) const {
  switch (command) {
    case TMainCommand::ReportDesign:
    case TMainCommand::Catalog:
    case TMainCommand::FTPSetup: return config_.DeveloperMode;
    default: return true;
  }
}

// With no active window, the command states are value-initialized. OrderList stays enabled while a
// registry exists, so it can bring that window forward. SaveAll depends on any open order or
// selection, not on the active one. Close and the arranging commands need only one tracked window.
bool TMainController::IsEnabled(TMainCommand command) const {
  using C = TMainCommand;
  const TDocCommandStates s = active_ ? active_->CommandStates() : TDocCommandStates{};
  const bool orderOrSelection = ActiveIs(TDocKind::Order) || ActiveIs(TDocKind::Selection);
  const bool canOrder = view_.CanCreate(TDocKind::Order), canSelection = view_.CanCreate(TDocKind::Selection);
  switch (command) {
    case C::OrderList: return Registry() || view_.CanCreate(TDocKind::Registry);
    case C::NewOrder:
    case C::OpenOrders: return canOrder;
    case C::NewSelection:
    case C::OpenSelections: return canSelection;
    case C::NewDefault: return ActiveIs(TDocKind::Selection) ? canSelection : canOrder;
    case C::Open: return canOrder || canSelection;
    case C::Save: return orderOrSelection && s.save;
    case C::SaveAs: return orderOrSelection && s.saveAs;
    case C::SaveAll:
      return std::any_of(documents_.begin(), documents_.end(), [](const TDocumentWindow* w) { return IsDocumentKind(*w); });
    case C::Close:
    case C::CloseAll:
    case C::Cascade:
    case C::Tile:
    case C::ArrangeIcons:
    case C::MinimizeAll: return !documents_.empty();
    case C::Print: return orderOrSelection && s.print;
    case C::Properties: return orderOrSelection && s.properties;
    case C::Add: return orderOrSelection && s.add;
    case C::Edit: return ActiveIs(TDocKind::Order) && s.edit;
    case C::Delete: return orderOrSelection && s.remove;
    case C::Register: return ActiveIs(TDocKind::Registry) && s.registrate;
    case C::OpenRegistered: return ActiveIs(TDocKind::Registry) && s.openRegistered;
    case C::DeleteRegistered: return ActiveIs(TDocKind::Registry) && s.deleteRegistered;
    case C::Archive: return ActiveIs(TDocKind::Registry) && s.archive;
    case C::ReportDesign: return config_.DeveloperMode && view_.HasDialog(TMainDialog::ReportDesigner);
    case C::FTPSetup: return config_.DeveloperMode && view_.HasDialog(TMainDialog::FTPSetup);
    case C::Catalog: return config_.DeveloperMode && view_.HasDialog(TMainDialog::Catalog);
    case C::PrinterSetup: return view_.HasDialog(TMainDialog::PrinterSetup);
    case C::CurrencyRates:
    case C::FirmInfo:
    case C::Options:
    case C::PriceGroups:
    case C::Exit:
    case C::AboutUs:
    case C::DebugMode:
    case C::About: return true;
  }
  // Reached only for values outside the enumerators listed.
  return false;
}

// Enablement is checked again here, so a menu state that is out of date cannot run a disabled
// command.
void TMainController::Execute(TMainCommand command) {
  if (!IsEnabled(command)) return;
  using C = TMainCommand;
  switch (command) {
    case C::OrderList:
      if (TDocumentWindow* registry = Registry())
        view_.BringToFront(*registry);
      else
        posted_.Post(UM_OPENORDERLIST, [this] { OpenOrderList(); });
      break;
    // Returns at once because the inner Execute already calls StateChanged.
    case C::NewDefault: Execute(ActiveIs(TDocKind::Selection) ? C::NewSelection : C::NewOrder); return;
    // Initialization is posted so it runs after the new window is shown; PostTo ignores a null
    // window.
    case C::NewOrder: PostTo(CreateDocument(TDocKind::Order), UM_INITDOCUMENT); break;
    case C::NewSelection: {
      TDocumentWindow* source = nullptr;
      // A registry with selected rows becomes the selection's source only when the user confirms;
      // otherwise the selection starts empty.
      if (ActiveIs(TDocKind::Registry) && active_->HasSelectedRows() &&
          AskConfirm("Создать выборку на основании выделенных заказов?"))
        source = active_;
      PostTo(CreateDocument(TDocKind::Selection, source), UM_INITDOCUMENT);
      break;
    }
    case C::Open:
    case C::OpenOrders:
    case C::OpenSelections: Open(command); break;
    case C::Save: SaveDocument(*active_); break;
    case C::SaveAs: SaveDocumentAs(*active_); break;
    case C::SaveAll: SaveAll(); break;
    case C::Close:
      if (active_) view_.CloseDocument(*active_);
      break;
    case C::CloseAll: CloseAllDocuments(); break;
    case C::Exit: view_.CloseFrame(); break;
    case C::PrinterSetup: view_.RunDialog(TMainDialog::PrinterSetup); break;
    case C::ReportDesign: view_.RunDialog(TMainDialog::ReportDesigner); break;
    case C::CurrencyRates: CurrencyRates(Today()); break;
    case C::FirmInfo: view_.RunDialog(TMainDialog::FirmInfo); break;
    case C::Options: view_.RunDialog(TMainDialog::Options); break;
    case C::FTPSetup: view_.RunDialog(TMainDialog::FTPSetup); break;
    case C::Catalog: view_.RunDialog(TMainDialog::Catalog); break;
    case C::PriceGroups: view_.RunDialog(TMainDialog::PriceGroups); break;
    case C::Cascade: view_.Arrange(TArrange::Cascade); break;
    case C::Tile: view_.Arrange(TArrange::Tile); break;
    case C::ArrangeIcons: view_.Arrange(TArrange::Icons); break;
    case C::MinimizeAll: MinimizeAll(); break;
    case C::AboutUs: ShowPresentation(); break;
    case C::DebugMode: setup_.DebugMode = !setup_.DebugMode; break;
    case C::About: view_.RunDialog(TMainDialog::About); break;
    // Window-level commands fall through to Route.
    default: Route(command); break;
  }
  view_.StateChanged();
}

// Route checks the window kind again before calling a window method, so it does not rely on
// Execute's enablement check alone.
void TMainController::Route(TMainCommand command) {
  TDocumentWindow* w = active_;
  if (!w) return;
  const bool orderOrSelection = IsDocumentKind(*w);
  const bool registry = w->Kind() == TDocKind::Registry;
  switch (command) {
    case TMainCommand::Properties: if (orderOrSelection) w->Properties(); break;
    case TMainCommand::Add: if (orderOrSelection) w->Add(); break;
    case TMainCommand::Edit: if (w->Kind() == TDocKind::Order) w->Edit(); break;
    case TMainCommand::Delete: if (orderOrSelection) w->Delete(); break;
    case TMainCommand::Print: if (orderOrSelection) w->Print(); break;
    case TMainCommand::Register: if (registry) w->RegisterOrder(); break;
    case TMainCommand::OpenRegistered: if (registry) w->OpenRegistered(); break;
    case TMainCommand::DeleteRegistered: if (registry) w->DeleteRegistered(); break;
    case TMainCommand::Archive: if (registry) w->Archive(); break;
    default: break;
  }
}

// A window that is not tracked clears the active window instead of becoming active.
void TMainController::DocumentActivated(TDocumentWindow* window) {
  active_ = IsDocument(window) ? window : nullptr;
  if (active_) active_->Activated();
  view_.StateChanged();
}

// An untracked window is ignored. When the closed window was active, DocumentActivated(nullptr)
// clears it.
void TMainController::DocumentClosed(TDocumentWindow* window) {
  const auto it = std::find(documents_.begin(), documents_.end(), window);
  if (it == documents_.end()) return;
  documents_.erase(it);
  if (active_ == window) DocumentActivated(nullptr);
  view_.StateChanged();
}

TDocumentWindow* TMainController::CreateDocument(TDocKind kind, TDocumentWindow* sourceRegistry) {
  TWaitGuard wait;
  TDocumentWindow* w = view_.CreateDocument(kind);
  if (!w) return nullptr;
  documents_.push_back(w);
  if (sourceRegistry) w->SetSourceRegistry(sourceRegistry);
  // Only the first open document takes setup_.OrderWinState; later ones are shown with state 0.
  view_.ShowDocument(*w, documents_.size() == 1 ? setup_.OrderWinState : 0);
  return w;
}

// Only UM_INITDOCUMENT is posted; any other message is dropped.
void TMainController::PostTo(TDocumentWindow* window, int message) {
  if (!window) return;
  // The window may be closed before the action runs.
  if (message == UM_INITDOCUMENT)
    posted_.Post(message, [this, window] {
      // By the time this runs, the window may be gone, so IsDocument is checked first.
      if (IsDocument(window)) window->InitDocument();
    });
}

TFileDialogSpec TMainController::OpenDialogSpec(TMainCommand from) const {
  TFileDialogSpec spec;
  spec.Title = "Открыть...";
  spec.Filter = kOpenFilter;
  spec.DefaultExt = "*.kfo370";
  spec.MultiSelect = true;
  // OpenSelections, or Open while a selection is active, starts on the selection entry (3).
  // Everything else starts on current orders (1).
  spec.FilterIndex = from == TMainCommand::OpenSelections                          ? kSelectionEntry
                     : from == TMainCommand::Open && ActiveIs(TDocKind::Selection) ? kSelectionEntry
                                                                                   : kOrderEntry;
  spec.InitialDir = spec.FilterIndex == kSelectionEntry ? StartFolder(TFileKind::Selections, config_.SelectionDir)
                                                       : StartFolder(TFileKind::Orders, config_.OrdersDir);
  return spec;
}

TFileDialogSpec TMainController::SaveDialogSpec(const TDocumentWindow& window) const {
  TFileDialogSpec spec;
  spec.Save = true;
  // A new document is offered its proposed name, and a saved one its current file name.
  spec.FileName = window.IsNew() ? window.ProposedFileName() : window.FileName();
  if (window.Kind() == TDocKind::Selection) {
    spec.Title = "Сохранить выборку...";
    spec.Filter = "Выборка (*.kfs370)|*.kfs370|Все файлы (*.*)|*.*";
    spec.DefaultExt = "*.kfs370";
    spec.InitialDir = config_.SelectionDir;
  } else {
    spec.Title = "Сохранить заказ...";
    spec.Filter = "Заказ (*.kfo370)|*.kfo370|Все файлы (*.*)|*.*";
    spec.DefaultExt = "*.kfo370";
    spec.InitialDir = config_.OrdersDir;
  }
  return spec;
}

// The file kind follows the chosen filter entry. Entry 2 (older .kfo orders) returns without
// opening anything. Only the first file's folder is remembered. If a window cannot be created, the
// remaining files are skipped.
void TMainController::Open(TMainCommand from) {
  const auto choice = view_.ChooseFiles(OpenDialogSpec(from));
  if (!choice) return;
  const TDocKind kind = choice->FilterIndex == kSelectionEntry ? TDocKind::Selection : TDocKind::Order;
  if (choice->FilterIndex != kOrderEntry && choice->FilterIndex != kSelectionEntry) return;  // older orders: not opened
  if (!choice->Files.empty())
    RememberFolder(kind == TDocKind::Selection ? TFileKind::Selections : TFileKind::Orders, choice->Files.front());
  TWaitGuard wait;
  for (const std::string& file : choice->Files) {
    TDocumentWindow* w = CreateDocument(kind);
    if (!w) return;
    // A file that does not load leaves no empty window behind.
    if (!w->OpenFile(file)) view_.CloseDocument(*w);
  }
}

// Returns true only when the file loads. On failure, the window just created is closed again.
bool TMainController::OpenDocument(TDocKind kind, const std::string& file) {
  TWaitGuard wait;
  TDocumentWindow* w = CreateDocument(kind);
  if (!w) return false;
  if (w->OpenFile(file)) return true;
  view_.CloseDocument(*w);
  return false;
}

bool TMainController::SaveDocument(TDocumentWindow& window) {
  if (!IsDocumentKind(window)) return false;
  // A document that was never saved goes through the Save As dialog.
  if (window.IsNew()) return SaveDocumentAs(window);
  TWaitGuard wait;
  return window.SaveFile("");
}

// The caller's proposed name replaces the default one. Cancelling, or choosing no file, gives
// nullopt.
std::optional<std::string> TMainController::ChooseSaveName(const TDocumentWindow& window, const std::string& proposed) {
  TFileDialogSpec spec = SaveDialogSpec(window);
  spec.FileName = proposed;
  const auto choice = view_.ChooseFiles(spec);
  if (!choice || choice->Files.empty()) return std::nullopt;
  return choice->Files.front();
}

bool TMainController::SaveDocumentAs(TDocumentWindow& window) {
  if (!IsDocumentKind(window)) return false;
  const auto choice = view_.ChooseFiles(SaveDialogSpec(window));
  if (!choice || choice->Files.empty()) return false;
  TWaitGuard wait;
  return window.SaveFile(choice->Files.front());
}

// Works on a copy because saving can change documents_. The copy is walked newest first, and
// windows closed in the meantime are skipped.
void TMainController::SaveAll() {
  const std::vector<TDocumentWindow*> windows = documents_;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (IsDocument(*it)) SaveDocument(**it);
}

// Stops at the first window that refuses to close and returns false. Windows closed before that
// one stay closed.
bool TMainController::CloseAllDocuments() {
  const std::vector<TDocumentWindow*> windows = documents_;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (IsDocument(*it) && !view_.CloseDocument(**it)) return false;
  return true;
}

// Works on a copy of documents_ and walks it newest first.
void TMainController::MinimizeAll() {
  const std::vector<TDocumentWindow*> windows = documents_;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) view_.SetDocumentState(**it, 1);
}

// Creates a registry window only when none exists; otherwise the existing one is brought to the
// front.
void TMainController::OpenOrderList() {
  if (TDocumentWindow* registry = Registry()) {
    view_.BringToFront(*registry);
    return;
  }
  CreateDocument(TDocKind::Registry);
  view_.StateChanged();
}

void TMainController::ShowPresentation() { view_.RunDialog(TMainDialog::Presentation); }

// The last update date is written only when the dialog returns true and automatic currency loading
// is on.
void TMainController::CurrencyRates(TDateTime day) {
  if (view_.RunDialog(TMainDialog::CurrencyRates) && setup_.AutoLoadCurrency)
    WriteLastCurrencyUpdate(config_.ServerDir, programDir_, day);
}

}  // namespace kvf
