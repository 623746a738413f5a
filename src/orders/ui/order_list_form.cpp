/*
 * Builds the order registry window and routes its commands to the registry logic in logic_. The
 * window has a menu bar and two tabs: a grid over the registry table, and a particulars page with
 * read-only fields plus an editable file reference and note. Menu items, the context menu, keys
 * and double clicks each call logic_ and then UpdateStates, which redraws the action states, the
 * sort check, the frame's status text and the document state. Opening an order is posted and
 * carried out later. A timer reloads the rows when the registry changes outside this window.
 */
#include "orders/ui/order_list_form.h"

#include <QAction>
#include <QActionGroup>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "core/ui/help_window.h"
#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "catalog/ui/grid_view.h"
#include "core/ui/context_menu.h"
#include "catalog/ui/table_model.h"
#include "core/configuration.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "core/ui/qt_posted_actions.h"

namespace kvf {
// logic_ is built in the initializer list, so the grid below can be given logic_->Table() in the
// body.
TOrderListForm::TOrderListForm(TDocumentFrame& frame, const TkvfConfig& config, TkvfSetup& setup, QWidget* parent)
    : QWidget(parent), frame_(frame), config_(config), setup_(setup),
      logic_(std::make_unique<TRegistryWindow>(config, setup)) {
  setWindowTitle(Q("Реестр заказов"));
  SetHelpTopic(this, "registry");
  auto* bar = new QMenuBar(this);
  BuildMenus(bar);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PC");
  // Each column gives the table field, its title and a third number that is passed to TGridView as
  // it stands.
  grid_ = new TGridView(logic_->Table(),
                        {{"No", "Номер заказа", 14}, {"RegDate", "Дата", 10}, {"Customer", "Заказчик", 24},
                         {"Object", "Объект", 24}, {"Cost", "Стоимость", 12}},
                        pages_);
  grid_->setObjectName("OrderGrid");
  // Orders are priced in their own currencies: each cost shows its currency.
  grid_->Model().SetCellText("Cost", [this](int row, const QString& text) {
    // An empty cost stays empty rather than showing a currency name alone.
    if (text.isEmpty()) return text;
    std::string currency;
    try {
      // For a currency named "EUR", the text "1200.00" becomes "1200.00 EUR".
      currency = GetCurrencyName(static_cast<int>(ValueAsInteger(logic_->Table().ValueAt(row, "Currency"))));
    } catch (const std::exception&) {  // a currency the catalog does not know shows the bare amount
    }
    return currency.empty() ? text : text + " " + Q(currency);
  });
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->installEventFilter(this);
  grid_->onTitleClick = [this](const std::string& field) {
    // Titles other than date, customer and object sort by number, and that includes the "Cost"
    // title.
    const TRegistrySort sort = field == "RegDate"    ? TRegistrySort::Date
                               : field == "Customer" ? TRegistrySort::Customer
                               : field == "Object"   ? TRegistrySort::Object
                                                     : TRegistrySort::No;
    logic_->Sort(sort);
    UpdateStates();
  };
  // Double clicks go through OpenRegistered, so the open is posted the same way as from the menu
  // and the Return key.
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { OpenRegistered(); });
  // These names are the object names that BuildMenus gives the actions, so the context menu reuses
  // the same actions.
  InstallContextMenu(grid_, this,
                     {"OpenRegOrderItem", "RegistrateOrderItem", "DeleteRegOrderItem", "MoveToArchiveItem", "", "RefreshLinkItem",
                      "FindOrderItem", "FindNextOrderItem"},
                     [this] { UpdateStates(); });
  pages_->addTab(grid_, Q("Реестр заказов"));

  auto* particulars = new QWidget(pages_);
  auto* form = new QFormLayout(particulars);
  const std::pair<const char*, const char*> fields[] = {
      {"IDEdit", "Номер заказа"}, {"CustomerEdit", "Заказчик"}, {"PhoneEdit", "Телефон/Факс"},
      {"ObjectEdit", "Объект"},   {"AddressEdit", "Адрес объекта"}};
  // details_ is filled in this order, and ShowParticulars matches it by index against its own
  // field list. Both lists must keep the same order and count.
  for (const auto& [name, caption] : fields) {
    auto* edit = new QLineEdit(particulars);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    details_.push_back(edit);
    form->addRow(Q(caption), edit);
  }
  // The file reference and the note are the only editable particulars. UpdateStates makes them
  // read-only when the registry has no rows.
  fileEdit_ = new QLineEdit(particulars);
  fileEdit_->setObjectName("OrderFileEdit");
  memo_ = new QPlainTextEdit(particulars);
  memo_->setObjectName("Memo");
  form->addRow(Q("Файл заказа"), fileEdit_);
  form->addRow(Q("Примечания"), memo_);
  pages_->addTab(particulars, Q("Реквизиты"));
  // The value is written to the current row of the registry table.
  auto store = [this](const char* field, const std::string& value) { logic_->SetCurrentField(field, value); };
  connect(fileEdit_, &QLineEdit::editingFinished, this,
          [this, store] { store("OrderFile", fileEdit_->text().toStdString()); });
  memo_->installEventFilter(this);
  // Entering the particulars page (index 1) reloads it from the current row. Leaving it for the
  // registry page stores the note, so the note is saved only on a tab switch.
  connect(pages_, &QTabWidget::currentChanged, this, [this, store](int page) {
    if (page == 1) ShowParticulars();
    else store("Note", memo_->toPlainText().toStdString());
  });
  // A new current row refreshes the particulars even while the registry page is shown, so the page
  // is already up to date when opened.
  connect(&grid_->Model(), &TTableModel::CurrentRowChanged, this, [this] { ShowParticulars(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setMenuBar(bar);
  layout->addWidget(pages_);
  resize(760, 460);
  UpdateStates();
  // Another technologist's registering, deleting or archiving shows by itself;
  // not while the particulars page is open, where the user may be typing a note.
  auto* watch = new QTimer(this);
  watch->setObjectName("RegistryWatch");
  connect(watch, &QTimer::timeout, this, [this] { RefreshIfChanged(); });
  // The timer fires every kWatchMs, which is 2000 ms.
  watch->start(kWatchMs);
}

void TOrderListForm::RefreshIfChanged() {
  // The reload is skipped while the window is hidden or the particulars page is open.
  if (!isVisible() || pages_->currentIndex() != 0) return;
  if (logic_->RefreshIfChanged()) UpdateStates();
}

TOrderListForm::~TOrderListForm() {
  // QWidget's destructor deletes the children only after logic_ and the other members are gone. A
  // signal a child sent during that deletion could reach one of the lambdas above that use logic_,
  // so all connections to this window are cut first.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// Returns nullptr when no action has that object name, and every caller here checks for it.
QAction* TOrderListForm::Action(const char* name) const { return findChild<QAction*>(QLatin1String(name)); }

void TOrderListForm::BuildMenus(QMenuBar* bar) {
  // Each action gets the name that Action(), UpdateStates and the context menu look it up by.
  auto add = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                    std::function<void()> slot) { return AddMenuAction(this, menu, name, caption, key, std::move(slot)); };
  QMenu* registry = bar->addMenu(Q("&Реестр заказов"));
  add(registry, "RegistrateOrderItem", "Зарегистрировать заказ", {}, [this] { RegisterOrder(); });
  add(registry, "OpenRegOrderItem", "Открыть заказ", {}, [this] { OpenRegistered(); });
  // The menu asks before deleting, while Ctrl+Delete in the grid does not.
  add(registry, "DeleteRegOrderItem", "&Удалить заказ", {}, [this] { Delete(true); });
  add(registry, "MoveToArchiveItem", "Перенести в архив", {}, [this] { Archive(); });  // as the tool bar's "В архив"
  add(registry, "RefreshLinkItem", "Обновить данные", {}, [this] {
    logic_->RefreshCurrentRow(true);
    UpdateStates();
  });
  add(registry, "ClearOrderListItem", "Очистить реестр", {}, [this] {
    logic_->Clear(true);
    UpdateStates();
  });
  // The prompt follows the grid's current column: customer, object, or else the order number. If
  // the input box is cancelled, nothing is searched.
  add(registry, "FindOrderItem", "Найти...", QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    const std::string field = grid_->CurrentField();
    const char* prompt = field == "Customer" ? "Заказчик" : field == "Object" ? "Объект" : "Номер заказа";
    if (const auto text = InputBox("Поиск", prompt, ""))
      if (!logic_->Find(field, *text)) ShowInfo("Не найдено");
  });
  add(registry, "FindNextOrderItem", "Найти далее", QKeySequence(Qt::Key_F3), [this] {
    if (!logic_->FindNext()) ShowInfo("Не найдено");
  });
  QMenu* sort = bar->addMenu(Q("Сортировать"));
  auto* group = new QActionGroup(this);
  // The actions are checkable inside one QActionGroup, so one sort at most is checked. "No" starts
  // checked, and UpdateStates rechecks the action that matches CurrentSort.
  const std::tuple<const char*, const char*, TRegistrySort> sorts[] = {
      {"SortNoItem", "По номеру заказа", TRegistrySort::No},
      {"SortDateItem", "По дате", TRegistrySort::Date},
      {"SortCustomerItem", "По Ф.И.О. заказчика", TRegistrySort::Customer},
      {"SortObjectItem", "По наименованию объекта", TRegistrySort::Object}};
  for (const auto& [name, caption, how] : sorts) {
    // The value is copied into a plain variable because a lambda cannot capture a structured
    // binding before C++20.
    const TRegistrySort order = how;
    QAction* a = add(sort, name, caption, {}, [this, order] {
      logic_->Sort(order);
      UpdateStates();
    });
    a->setCheckable(true);
    a->setChecked(order == TRegistrySort::No);
    group->addAction(a);
  }
}

void TOrderListForm::UpdateStates() {
  // Opening, deleting, archiving and refreshing are enabled only while the registry has rows.
  const bool rows = logic_->HasRows();
  for (const char* name : {"OpenRegOrderItem", "DeleteRegOrderItem", "MoveToArchiveItem", "RefreshLinkItem"})
    if (QAction* a = Action(name)) a->setEnabled(rows);
  fileEdit_->setReadOnly(!rows);
  memo_->setReadOnly(!rows);
  static const char* const sortNames[] = {"SortNoItem", "SortDateItem", "SortCustomerItem", "SortObjectItem"};
  // The index relies on TRegistrySort listing No, Date, Customer and Object in this array's order,
  // as values 0 to 3.
  if (QAction* a = Action(sortNames[static_cast<int>(logic_->CurrentSort())])) a->setChecked(true);
  frame_.SetStatusText(0, logic_->CountText());
  frame_.DocumentStateChanged();
}

void TOrderListForm::ShowParticulars() {
  TTable& t = logic_->Table();
  const bool empty = t.IsEmpty();
  const char* fields[] = {"No", "Customer", "Phone", "Object", "Address"};
  for (size_t i = 0; i < details_.size(); ++i) details_[i]->setText(empty ? QString() : Q(t.AsString(fields[i])));
  fileEdit_->setText(empty ? QString() : Q(t.AsString("OrderFile")));
  memo_->setPlainText(empty ? QString() : Q(t.AsString("Note")));
}

TDocCommandStates TOrderListForm::CommandStates() const {
  TDocCommandStates s;
  const bool rows = logic_->HasRows();
  // Registering is always allowed, even when the registry is empty.
  s.registrate = true;
  s.openRegistered = s.deleteRegistered = s.archive = rows;
  return s;  // no saving: the registry is written as it changes
}

bool TOrderListForm::HasSelectedRows() const { return !Marked().empty(); }

// Returns the order number and the full file path of each marked row, with the file macros
// expanded under OrdersDir. The marks are then cleared, so a second call returns nothing until
// rows are marked again.
std::vector<std::pair<std::string, std::string>> TOrderListForm::TakeSelectedOrders() {
  std::vector<std::pair<std::string, std::string>> orders;
  TTable& t = logic_->Table();
  // -1 means there is no current row to return to afterwards.
  const TBookmark keep = t.IsEmpty() ? -1 : t.GetBookmark();
  // Controls are disabled while the cursor visits each bookmark, so the grid does not follow the
  // cursor. A bookmark that cannot be reached is skipped.
  t.DisableControls();
  for (TBookmark b : Marked())
    if (t.GotoBookmark(b)) orders.emplace_back(t.AsString("No"), MacroToPath(config_.OrdersDir, t.AsString("OrderFile")));
  if (keep >= 0) t.GotoBookmark(keep);
  t.EnableControls();
  grid_->ClearMarks();
  return orders;
}

// const_cast is used because TGridView::SelectedRows is not const.
std::vector<TBookmark> TOrderListForm::Marked() const { return const_cast<TGridView*>(grid_)->SelectedRows(); }

void TOrderListForm::RegisterOrder() {
  // The registry page is shown first, so the new rows are in view.
  pages_->setCurrentIndex(0);
  TFileDialogSpec spec;
  spec.Title = "Открыть заказ...";
  spec.Filter = "Заказ (*.kfo *.kfo370)|*.kfo *.kfo370|Все файлы (*.*)|*.*";
  spec.DefaultExt = "*.kfo";
  spec.InitialDir = config_.OrdersDir;
  spec.MultiSelect = true;
  // If the chooser is cancelled, nothing is registered, but the states are still refreshed.
  if (const auto choice = frame_.ChooseFiles(spec)) logic_->RegisterFiles(choice->Files);
  UpdateStates();
}

void TOrderListForm::OpenRegistered() {
  // The QPointer turns the posted open into a no-op if the window is destroyed before the message
  // is handled.
  QtPostedActions().Post(UM_OPENREGORDER, [window = QPointer<TOrderListForm>(this)] {
    if (window) window->OpenCurrent();
  });
}

void TOrderListForm::OpenCurrent() {
  if (!logic_->HasRows()) return;
  // Nothing opens when the current row yields no order file.
  if (const auto file = logic_->CurrentOrderFile()) frame_.OpenDocument(TDocKind::Order, *file);
}

void TOrderListForm::Delete(bool ask) {
  // Only marked rows are passed. setup_.MoveToRecycled decides how their files are removed.
  logic_->DeleteRows(Marked(), ask, setup_.MoveToRecycled);
  grid_->ClearMarks();
  UpdateStates();
}

void TOrderListForm::Archive() {
  logic_->ArchiveRows(Marked(), true);
  grid_->ClearMarks();
  UpdateStates();
}

bool TOrderListForm::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses in the grid are handled here. All other events go on to QWidget.
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete && key->modifiers() & Qt::ControlModifier) {
      Delete(false);  // Ctrl+Delete deletes without asking
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      OpenRegistered();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kvf
