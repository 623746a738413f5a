/*
 * Qt main window that turns every TMainCommand into one or more QActions, in menus, tool bars and
 * split-button pop-ups, and sends each trigger to controller_.Execute. The controller drives the
 * view back through the TMainView methods. StateChanged applies its enabled, visible and checked
 * flags to every action. CreateDocument builds document windows with the factories registered per
 * kind, and RunDialog opens the settings and catalog dialogs. The documents_ map links each MDI
 * sub-window to its document; destroying a sub-window removes its entry and reports the closing to
 * the controller. The hook members let tests answer the file, folder and dialog choices in place
 * of the Qt dialogs.
 */
#include "app/ui/main_form.h"

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "core/ui/qt_text.h"
#include "core/ui/help_window.h"
#include "app/ui/catalog_browser.h"
#include "app/ui/impact_window.h"
#include "app/ui/info_dialogs.h"
#include "catalog/dm.h"
#include "catalog/ui/catalog_dialogs.h"
#include "catalog/ui/grid_view.h"
#include "core/configuration.h"
#include "core/display_format.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/recent_folders.h"
#include "orders/catalog_impact.h"
#include "core/setup.h"
#include "core/ui/settings_dialogs.h"
#include "exports/ui/export_dialogs.h"
#include "reports/ui/designer_window.h"

namespace kvf {
namespace {


// "Заказ 370 (*.kfo370)|*.kfo370|..." -> the Qt filters "Заказ 370 (*.kfo370)", ...
QStringList QtFilters(const std::string& filter) {
  // Only the labels (even positions) are kept, because a Qt label already carries its pattern in
  // parentheses. For "A (*.a)|*.a|B (*.b)|*.b" there are four parts; i=0 and i=2 give "A (*.a)"
  // and "B (*.b)". A trailing label without a pattern is dropped by the i + 1 bound.
  const QStringList parts = Q(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
  return filters;
}

// A table of the catalog the dialog needs, or the reason it cannot be shown.
TTable* OpenCatalogTable(TTable TDM::*table) {
  // The pointer to member picks which DM table is needed. With no DM, or with the table inactive,
  // the user sees the error and the caller gets null.
  if (!HasDM() || !(DM().*table).Active()) {
    ShowError("Каталог фурнитуры не открыт!\r\nПроверьте папку каталога в конфигурации.");
    return nullptr;
  }
  return &(DM().*table);
}

}  // namespace

// The Build steps must run in this order. BuildActions fills actions_, which the menus look up.
// The Print action first appears in BuildToolBars, and StateChanged at the end needs the bands and
// the CurrencyRates action to exist.
TMainForm::TMainForm(TkvfConfig& config, TkvfSetup& setup, TConfigStore& store, TPostedActions& posted,
                     std::string programDir)
    : controller_(*this, config, setup, store, posted, std::move(programDir)), mdi_(new QMdiArea(this)) {
  SetDisplayFormats(MainWindowFormats());
  // Sets the default locale for number and date formatting of everything created after this point.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  setWindowTitle(Q(controller_.Caption()));
  setMinimumSize(640, 480);
  // Only the starting geometry; ShowInState later applies the saved window state.
  setGeometry(0, 0, 640, 480);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  BuildActions();
  BuildMenus();
  BuildToolBars();
  BuildStatusBar();
  // The current sub-window stays current while a dialog has the focus, so the
  // pricing context of the document survives its own dialogs.
  connect(mdi_, &QMdiArea::subWindowActivated, this,
          [this](QMdiSubWindow*) { controller_.DocumentActivated(DocumentOf(mdi_->currentSubWindow())); });
  StateChanged();
}

TMainForm::~TMainForm() {
  // The child sub-windows are destroyed by QObject teardown after controller_ and documents_ are
  // already gone. Dropping their destroyed connections here keeps the lambda from touching those
  // dead members.
  for (auto& [sub, doc] : documents_) QObject::disconnect(sub, nullptr, this, nullptr);
}

// A command can have several actions: a menu item, a tool button and a pop-up item. Each call
// makes a new one and records it in commandActions_, so StateChanged updates all of them. Every
// action's trigger goes to the controller.
QAction* TMainForm::Add(TMainCommand command, const char* name, const char* caption, const QKeySequence& shortcut,
                        const char* hint) {
  auto* action = new QAction(Q(caption), this);
  action->setObjectName(name);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  if (hint) action->setStatusTip(Q(hint));
  commandActions_.emplace_back(command, action);
  connect(action, &QAction::triggered, this, [this, command] { controller_.Execute(command); });
  // The first action of a command wins. For example, Open is added here from BuildActions and
  // again for the tool button, and actions_[Open] stays the menu item.
  if (!actions_.count(command)) actions_[command] = action;
  return action;
}

void TMainForm::BuildActions() {
  using C = TMainCommand;
  Add(C::OrderList, "OrderListItem", "Реестр заказов...", {}, "Открыть реестр заказов");
  Add(C::NewOrder, "NewOrderItem", "Заказ", {}, "Создать новый заказ");
  Add(C::NewSelection, "NewOrderSelectionItem", "Выборка", {}, "Создать новую выборку заказов");
  Add(C::Open, "OpenItem", "&Открыть...", QKeySequence(Qt::CTRL | Qt::Key_O), "Открыть заказ или выборку");
  Add(C::Save, "SaveItem", "Сохранить", QKeySequence(Qt::CTRL | Qt::Key_S), "Сохранить документ");
  Add(C::SaveAs, "SaveAsItem", "&Сохранить как...", {}, "Сохранить документ под другим именем");
  Add(C::SaveAll, "SaveAllItem", "&Сохранить все", {}, "Сохранить все открытые документы");
  Add(C::Close, "CloseItem", "&Закрыть", {}, "Закрыть активное окно");
  Add(C::CloseAll, "CloseAllItem", "З&акрыть все", {}, "Закрыть все окна документов");
  Add(C::PrinterSetup, "PrinterSetup", "&Настройка принтера...", {}, "Выбор и настройка принтера");
  Add(C::ReportDesign, "ReportDesignItem", "Дизайнер отчетов...", {}, "Редактирование шаблонов отчетов");
  Add(C::Exit, "ExitItem", "&Выход", QKeySequence(Qt::ALT | Qt::Key_X), "Завершить работу");
  Add(C::CurrencyRates, "CurrencyItem", "Курсы валют на", {}, "Курсы валют каталога");
  Add(C::FirmInfo, "FirmNameItem", "Реквизиты фирмы...", {}, "Реквизиты фирмы для отчетов");
  Add(C::Options, "OptionsItem", "&Настройка параметров...", {}, "Параметры программы");
  Add(C::FTPSetup, "FTPItem", "Настройка FTP...", {}, "Параметры выгрузки заказов по FTP");
  Add(C::Catalog, "CatalogItem", "Справочник комплектующих...", {}, "Все артикулы каталога");
  Add(C::PriceGroups, "PriceGrpItem", "Ценовые группы...", {}, "Наценки и скидки ценовых групп");
  Add(C::Cascade, "WindowCascadeItem", "&Каскад", {}, "Расположить окна каскадом");
  Add(C::Tile, "WindowTileItem", "&Мозайка", {}, "Расположить окна мозаикой");
  Add(C::ArrangeIcons, "WindowArangeItem", "&Сортировать иконки", {}, "Упорядочить свернутые окна");
  Add(C::MinimizeAll, "WindowMinimizeItem", "Минимизировать все", {}, "Свернуть все окна документов");
  Add(C::AboutUs, "AboutUsItem", "О Нас...", {}, "О дистрибьюторе и разработчике");
  Add(C::DebugMode, "DebugModeItem", "Режим отладки", {}, "Показывать происхождение каждой строки расчета")
      ->setCheckable(true);
  Add(C::About, "AboutItem", "&О программе...", {}, "Версия программы");
  // Ctrl+N makes the document the "Новый" button would make.
  addAction(Add(C::NewDefault, "NewDefaultItem", "&Новый", QKeySequence(Qt::CTRL | Qt::Key_N)));
}

void TMainForm::BuildMenus() {
  using C = TMainCommand;
  QMenu* file = menuBar()->addMenu(Q("&Файл"));
  file->addAction(actions_[C::OrderList]);
  // The "Ctrl+N" in the submenu title is text only; the key belongs to the window action above.
  QMenu* newMenu = file->addMenu(Q("&Новый\tCtrl+N"));
  newMenu->menuAction()->setObjectName("NewItem");
  newMenu->addAction(actions_[C::NewOrder]);
  newMenu->addAction(actions_[C::NewSelection]);
  file->addAction(actions_[C::Open]);
  file->addSeparator();
  for (C c : {C::Save, C::SaveAs, C::SaveAll}) file->addAction(actions_[c]);
  file->addSeparator();
  for (C c : {C::Close, C::CloseAll}) file->addAction(actions_[c]);
  file->addSeparator();
  for (C c : {C::PrinterSetup, C::ReportDesign}) file->addAction(actions_[c]);
  file->addSeparator();
  file->addAction(actions_[C::Exit]);

  QMenu* settings = menuBar()->addMenu(Q("&Установки"));
  for (C c : {C::CurrencyRates, C::FirmInfo, C::Options, C::FTPSetup, C::Catalog, C::PriceGroups})
    settings->addAction(actions_[c]);

  QMenu* service = menuBar()->addMenu(Q("&Сервис"));
  // This item is not a TMainCommand. It is missing from commandActions_, so StateChanged never
  // changes its state.
  QAction* check = service->addAction(Q("Проверить новый каталог..."));
  check->setObjectName("CheckCatalogItem");
  check->setStatusTip(Q("Что новый каталог изменит в заказах реестра"));
  connect(check, &QAction::triggered, this, [this] { CheckNewCatalog(); });

  windowMenu_ = menuBar()->addMenu(Q("&Окно"));
  // The menu is rebuilt every time it opens, so its window list matches the current sub-windows.
  connect(windowMenu_, &QMenu::aboutToShow, this, &TMainForm::FillWindowMenu);
  FillWindowMenu();

  QMenu* help = menuBar()->addMenu(Q("&Помощь"));
  QAction* helpPage = help->addAction(Q("Справка\tF1"));  // F1 itself is the application's (THelpKey)
  helpPage->setObjectName("HelpItem");
  connect(helpPage, &QAction::triggered, this, [this] { ShowHelp(HelpTopicOf(QApplication::focusWidget()), this); });
  help->addSeparator();
  for (C c : {C::AboutUs, C::DebugMode, C::About}) help->addAction(actions_[c]);
}

std::optional<std::string> TMainForm::ChooseCatalogFolder() {
  // Tests supply the folder through the hook, and that path skips RememberFolder.
  if (catalogFolderHook) return catalogFolderHook();
  const QString dir = QFileDialog::getExistingDirectory(
      this, Q("Папка нового каталога"), Q(StartFolder(TFileKind::Catalogs, Config().CatalogDir)));
  if (dir.isEmpty()) return std::nullopt;
  // Records the catalog file path inside the chosen folder, not the folder itself, as the last
  // place for catalogs.
  RememberFolder(TFileKind::Catalogs, (std::filesystem::path(dir.toStdString()) / "kvfcatalog.sqlite").string());
  return dir.toStdString();
}

TImpactWindow* TMainForm::CheckNewCatalog() {
  const auto dir = ChooseCatalogFolder();
  if (!dir) return nullptr;
  std::vector<TOrderImpact> impacts;
  TImpactSummary summary;
  // The wait cursor and the paint-only progress live only inside this block. They end before the
  // result window appears. An EKvfError from reading the registry or from the comparison is shown,
  // and no window is made.
  try {
    const auto orders = RegisteredOrderFiles(Config());
    TWaitGuard wait;
    TPaintOnlyProgress progress(this);
    impacts = CatalogFolderImpact(*dir, orders, summary);
  } catch (const EKvfError& e) {
    ShowError(e.what());
    return nullptr;
  }
  // The window is parented to the frame and deletes itself when closed; the pointer returned is
  // valid only until then.
  auto* window = new TImpactWindow(*dir, impacts, summary, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Orders opened from the result go through the controller, the same path as the Open command.
  window->OpenOrder = [this](const std::string& file) { controller_.OpenDocument(TDocKind::Order, file); };
  window->show();  // not modal: the orders it opens are worked on beside it
  return window;
}

void TMainForm::FillWindowMenu() {
  using C = TMainCommand;
  // clear() deletes the numbered items the menu owns, together with their connections. The four
  // arrange actions belong to the form and survive.
  windowMenu_->clear();
  for (C c : {C::Cascade, C::Tile, C::ArrangeIcons, C::MinimizeAll}) windowMenu_->addAction(actions_[c]);
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
  if (!windows.isEmpty()) windowMenu_->addSeparator();
  int n = 0;
  for (QMdiSubWindow* sub : windows) {
    // Numbers give keyboard accelerators. For example, the third sub-window titled "Заказ 5"
    // becomes "&3 Заказ 5".
    QAction* item = windowMenu_->addAction(QString("&%1 %2").arg(++n).arg(sub->windowTitle()));
    item->setCheckable(true);
    item->setChecked(sub == mdi_->currentSubWindow());
    connect(item, &QAction::triggered, this, [this, sub] { mdi_->setActiveSubWindow(sub); });
  }
}

void TMainForm::BuildToolBars() {
  using C = TMainCommand;
  // Index 0 is the main band, 1 the document band and 2 the registry band. StateChanged toggles
  // the visibility of bands 1 and 2 only.
  const char* names[] = {"MainToolBar", "OrderToolBar", "OrderLstToolBar"};
  const char* titles[] = {"Основная", "Документ", "Реестр"};
  for (int i = 0; i < 3; ++i) {
    bands_[i] = addToolBar(Q(titles[i]));
    bands_[i]->setObjectName(names[i]);
    bands_[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bands_[i]->setIconSize(QSize(20, 20));  // the three bands fit a 1366-pixel screen side by side
    bands_[i]->setMovable(true);
  }
  QStyle* s = style();
  struct TButton {
    int band;
    C command;
    const char* name;
    const char* caption;
    QStyle::StandardPixmap icon;
    const char* hint;
  };
  const TButton buttons[] = {
      {0, C::OrderList, "OrderListBut", "Реестр", QStyle::SP_FileDialogDetailedView, "Открыть реестр заказов"},
      {0, C::NewDefault, "NewBut", "Новый", QStyle::SP_FileIcon, "Создать заказ или выборку"},
      {0, C::Open, "OpenBut", "Открыть", QStyle::SP_DialogOpenButton, "Открыть заказ или выборку"},
      {0, C::Save, "SaveBut", "Сохранить ", QStyle::SP_DialogSaveButton, "Сохранить документ"},
      {0, C::Print, "PrintBut", "Печать", QStyle::SP_FileDialogContentsView, "Печать документа"},
      {1, C::Properties, "OrderPropBut", "Реквизиты", QStyle::SP_FileDialogInfoView, "Реквизиты документа"},
      {1, C::Add, "NewPosBut", "Добавить", QStyle::SP_FileDialogNewFolder, "Добавить позицию или заказ"},
      {1, C::Edit, "EditPosBut", "Изменить", QStyle::SP_FileDialogListView, "Изменить позицию"},
      {1, C::Delete, "DeletePosBut", "Удалить", QStyle::SP_TrashIcon, "Удалить позицию или заказ"},
      {2, C::Register, "RegistrateOrderBut", "Регистрация", QStyle::SP_DialogApplyButton, "Зарегистрировать заказ в реестре"},
      {2, C::OpenRegistered, "OpenRegOrderBut", "Открыть", QStyle::SP_DialogOpenButton, "Открыть зарегистрированный заказ"},
      {2, C::DeleteRegistered, "DeleteRegOrderBut", "Удалить", QStyle::SP_TrashIcon, "Удалить заказ из реестра"},
      {2, C::Archive, "MoveToArchiveBut", "В архив", QStyle::SP_DirIcon, "Переместить заказ в архив"},
  };
  for (const TButton& b : buttons) {
    QAction* action = Add(b.command, b.name, b.caption);
    action->setIcon(s->standardIcon(b.icon));
    action->setStatusTip(Q(b.hint));
    // New and Open become split buttons. The main part runs the command; the arrow offers Order or
    // Selection, which means NewOrder and NewSelection or OpenOrders and OpenSelections.
    if (b.command == C::NewDefault || b.command == C::Open) {
      auto* button = new QToolButton(bands_[b.band]);
      button->setDefaultAction(action);
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      button->setPopupMode(QToolButton::MenuButtonPopup);
      auto* menu = new QMenu(button);
      const bool isNew = b.command == C::NewDefault;
      menu->addAction(Add(isNew ? C::NewOrder : C::OpenOrders, isNew ? "NewOrderPopup" : "OpenOrderPopup", "Заказ"));
      menu->addAction(
          Add(isNew ? C::NewSelection : C::OpenSelections, isNew ? "NewSelectionPopup" : "OpenSelectionPopup", "Выборка"));
      button->setMenu(menu);
      bands_[b.band]->addWidget(button);
    } else {
      bands_[b.band]->addAction(action);
    }
  }
  // Print exists only as this tool button action, so actions_[Print] is that action, and it
  // carries the shortcut.
  actions_[C::Print]->setShortcut(QKeySequence::Print);  // the print dialog of the active document
  actions_[C::Print]->setToolTip(QString::fromUtf8("Печать документа (Ctrl+P)"));
  // The registry navigator is added only when a DM exists at construction time. It moves through
  // T_OrderList.
  if (HasDM()) {
    auto* navigator = new TRecordNavigator(
        DM().T_OrderList,
        {TRecordNavigator::First, TRecordNavigator::Prior, TRecordNavigator::Next, TRecordNavigator::Last,
         TRecordNavigator::Edit, TRecordNavigator::Post, TRecordNavigator::Cancel, TRecordNavigator::Refresh},
        bands_[2]);
    navigator->setObjectName("OrderListNavy");
    bands_[2]->addSeparator();
    bands_[2]->addWidget(navigator);
  }
}

void TMainForm::BuildStatusBar() {
  // Panel 0 stretches with a minimum width of 290; panels 1 to 3 have fixed widths.
  const int widths[] = {290, 135, 135, 50};
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    panels_[i]->setFrameShape(QFrame::Panel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    if (i == 0) {
      panels_[i]->setMinimumWidth(widths[i]);
      statusBar()->addWidget(panels_[i], 1);
    } else {
      panels_[i]->setFixedWidth(widths[i]);
      statusBar()->addPermanentWidget(panels_[i]);
    }
  }
  // Panel 0 shows the hint of the menu item or button under the mouse.
  connect(statusBar(), &QStatusBar::messageChanged, panels_[0], &QLabel::setText);
}

void TMainForm::SetStatusText(int panel, const QString& text) {
  // Panel numbers outside 0 to 3 are ignored.
  if (panel >= 0 && panel < 4) panels_[panel]->setText(text);
}

QString TMainForm::StatusText(int panel) const { return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString(); }

QAction* TMainForm::Action(TMainCommand command) const {
  const auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

QToolBar* TMainForm::Band(int band) const { return band >= 0 && band < 3 ? bands_[band] : nullptr; }

void TMainForm::SetDocumentFactory(TDocKind kind, TDocumentFactory factory) {
  factories_[kind] = std::move(factory);
  // Action states are recomputed after every registration.
  StateChanged();
}

TDocumentWindow* TMainForm::DocumentOf(QMdiSubWindow* sub) const {
  const auto it = documents_.find(sub);
  return it == documents_.end() ? nullptr : it->second;
}

QMdiSubWindow* TMainForm::SubWindowOf(const TDocumentWindow& window) const {
  for (const auto& [sub, doc] : documents_)
    if (doc == &window) return sub;
  return nullptr;
}

bool TMainForm::CanCreate(TDocKind kind) const { return factories_.count(kind) > 0; }

// The factory receives this form as the document's frame. A widget that is not a TDocumentWindow
// is deleted, and null is returned.
TDocumentWindow* TMainForm::CreateDocument(TDocKind kind) {
  const auto it = factories_.find(kind);
  if (it == factories_.end()) return nullptr;
  QWidget* widget = it->second(*this);
  auto* doc = dynamic_cast<TDocumentWindow*>(widget);
  if (!doc) {
    delete widget;
    return nullptr;
  }
  QMdiSubWindow* sub = mdi_->addSubWindow(widget);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  documents_[sub] = doc;
  // Runs when the sub-window is destroyed, including after WA_DeleteOnClose, and keeps documents_
  // free of dead sub-windows.
  connect(sub, &QObject::destroyed, this, [this, sub, doc] {
    documents_.erase(sub);
    controller_.DocumentClosed(doc);
  });
  return doc;
}

void TMainForm::ShowDocument(TDocumentWindow& window, int state) {
  QMdiSubWindow* sub = SubWindowOf(window);
  if (!sub) return;
  // A size hint of 800×600 in a 700×500 viewport gives a 700×500 window; smaller hints are kept as
  // they are.
  const QSize room = mdi_->viewport()->size();  // a new window fits the frame
  sub->resize(std::min(sub->sizeHint().width(), room.width()), std::min(sub->sizeHint().height(), room.height()));
  SetDocumentState(window, state);
  mdi_->setActiveSubWindow(sub);
}

void TMainForm::BringToFront(TDocumentWindow& window) {
  if (QMdiSubWindow* sub = SubWindowOf(window)) {
    if (sub->isMinimized()) sub->showNormal();
    mdi_->setActiveSubWindow(sub);
  }
}

// State codes are 1 for minimized and 2 for maximized; any other value means normal.
// MainWindowState uses the same codes.
void TMainForm::SetDocumentState(TDocumentWindow& window, int state) {
  QMdiSubWindow* sub = SubWindowOf(window);
  if (!sub) return;
  if (state == 1)
    sub->showMinimized();
  else if (state == 2)
    sub->showMaximized();
  else
    sub->showNormal();
}

int TMainForm::MainWindowState() const {
  if (isMinimized()) return 1;
  if (isMaximized()) return 2;
  // Before the frame is shown, this reports the state that is still waiting to be applied, so
  // settings saved early keep it.
  return isVisible() ? 0 : pendingState_;
}

void TMainForm::SetMainWindowState(int state) {
  // Applied at once only on a visible frame; otherwise ShowInState applies it later.
  pendingState_ = state;
  if (isVisible()) ShowInState();
}

void TMainForm::ShowInState() {
  if (pendingState_ == 1)
    showMinimized();
  else if (pendingState_ == 2) {
    // The screen's working area also as the normal size: maximized even where no window manager does it.
    if (QScreen* s = screen()) setGeometry(s->availableGeometry());
    showMaximized();
  }
  else
    showNormal();
}

// A window that is not in this frame counts as closed. false means the sub-window refused to
// close.
bool TMainForm::CloseDocument(TDocumentWindow& window) {
  QMdiSubWindow* sub = SubWindowOf(window);
  if (!sub) return true;
  if (!sub->close()) return false;
  controller_.DocumentClosed(&window);  // at once: the sub-window itself goes later
  return true;
}

void TMainForm::Arrange(TArrange how) {
  switch (how) {
    case TArrange::Cascade: mdi_->cascadeSubWindows(); break;
    case TArrange::Tile: mdi_->tileSubWindows(); break;
    case TArrange::Icons: ArrangeIcons(); break;
  }
}

// For example, three minimized windows 160 pixels wide go to x = 0, 160 and 320, all flush with
// the bottom edge.
void TMainForm::ArrangeIcons() {
  // Minimised windows in a row along the bottom of the frame.
  int x = 0;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->isMinimized()) {
      sub->move(x, mdi_->viewport()->height() - sub->height());
      x += sub->width();
    }
}

void TMainForm::StateChanged() {
  // Every action of a command (menu item, tool button, pop-up item) follows it.
  for (const auto& [command, action] : commandActions_) {
    action->setEnabled(controller_.IsEnabled(command));
    action->setVisible(controller_.IsVisible(command));
    if (action->isCheckable()) action->setChecked(controller_.IsChecked(command));
  }
  // The currency item's caption is computed by the controller with today's date.
  actions_[TMainCommand::CurrencyRates]->setText(Q(controller_.CurrencyCaption(Today())));
  for (int band = 1; band < 3; ++band) bands_[band]->setVisible(controller_.BandVisible(band));
}

std::optional<TFileChoice> TMainForm::ChooseFiles(const TFileDialogSpec& spec) {
  if (fileDialogHook) return fileDialogHook(spec);
  QFileDialog dialog(this, Q(spec.Title), Q(spec.InitialDir));
  const QStringList filters = QtFilters(spec.Filter);
  dialog.setNameFilters(filters);
  // FilterIndex counts from 1. An out-of-range value leaves Qt's default filter selected.
  if (spec.FilterIndex >= 1 && spec.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[spec.FilterIndex - 1]);
  // A default extension of "*.kfo370" becomes "kfo370".
  dialog.setDefaultSuffix(Q(spec.DefaultExt).remove("*."));
  if (spec.Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!spec.FileName.empty()) dialog.selectFile(Q(spec.FileName));
  } else {
    dialog.setFileMode(spec.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  TFileChoice choice;
  for (const QString& f : dialog.selectedFiles()) choice.Files.push_back(f.toStdString());
  // indexOf returns -1 for an unmatched filter, so 0 here means no known filter.
  choice.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return choice;
}

std::optional<std::string> TMainForm::ChooseOrderFile() {
  // Uses the order-opening dialog spec but allows only one file. A cancelled or empty choice gives
  // std::nullopt.
  TFileDialogSpec spec = controller_.OpenDialogSpec(TMainCommand::OpenOrders);
  spec.MultiSelect = false;
  const auto choice = ChooseFiles(spec);
  if (!choice || choice->Files.empty()) return std::nullopt;
  return choice->Files.front();
}

// Every dialog kind is claimed as available.
bool TMainForm::HasDialog(TMainDialog) const { return true; }

bool TMainForm::RunDialog(TMainDialog dialog) {
  if (dialogHook) return dialogHook(dialog);
  switch (dialog) {
    case TMainDialog::CurrencyRates: {
      TTable* currency = OpenCatalogTable(&TDM::T_Currency);
      if (!currency) return false;
      TCurrencyDlg dlg(*currency, Q(controller_.CurrencyCaption(Today())), this);
      return dlg.exec() == QDialog::Accepted;
    }
    case TMainDialog::PriceGroups: {
      TTable* groups = OpenCatalogTable(&TDM::T_PriceGrp);
      if (!groups) return false;
      TPriceGroupDlg dlg(*groups, this);
      return dlg.exec() == QDialog::Accepted;
    }
    case TMainDialog::Catalog: {
      TTable* catalog = OpenCatalogTable(&TDM::T_Catalog);
      if (!catalog) return false;
      // The MDI area in screen coordinates, so the browser can be placed over the document area.
      const QRect area(mdi_->mapToGlobal(QPoint(0, 0)), mdi_->size());
      TCatalogBrowserForm dlg(*catalog, area, this);
      return dlg.exec() == QDialog::Accepted;
    }
    case TMainDialog::FirmInfo: {
      TFirmInfoDlg dlg(Setup(), this);
      return dlg.exec() == QDialog::Accepted;
    }
    case TMainDialog::Options: {
      TOptionsDlg dlg(Setup(), this);
      return dlg.exec() == QDialog::Accepted;
    }
    case TMainDialog::Presentation: {
      TPresentationTBMDlg dlg(this);
      return dlg.exec() == QDialog::Accepted;
    }
    case TMainDialog::About: {
      TAboutDlg dlg(this);
      return dlg.exec() == QDialog::Accepted;
    }
    case TMainDialog::PrinterSetup: {
      // The printer is created on first use and kept, so later printer dialogs in this form reuse
      // its settings.
      if (!printer_) printer_ = std::make_unique<QPrinter>();
      QPrintDialog dlg(printer_.get(), this);
      dlg.setWindowTitle(Q("Настройка принтера"));
      return dlg.exec() == QDialog::Accepted;
    }
    case TMainDialog::FTPSetup: {
      TFTPSetupDlg dlg(Setup(), this);
      return dlg.exec() == QDialog::Accepted;
    }
    case TMainDialog::ReportDesigner: {  // the report folder is where it opens and saves
      // The result of the designer does not matter; the method always returns true.
      TReportDesignerDlg dlg(Config().ReportDir, this);
      dlg.exec();
      return true;
    }
  }
  // Reached only for a dialog value not handled by the switch.
  return false;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The controller decides; if any document refuses to close, the frame stays open.
  if (controller_.CloseAllDocuments())
    event->accept();
  else
    event->ignore();
}

}  // namespace kvf
