/*
 * The selection window's Qt side: a list of the selection's rows under a menu bar and two status
 * panels, plus the dialog for the selection's particulars. TOrderSelectionForm passes every user
 * action to its TSelectionWindow and then calls Refresh, which rebuilds all rows from that logic,
 * restores the current row, updates the status texts and title, and tells the frame its document
 * state changed. The filling_ flag is raised while Refresh repopulates, so the list's itemChanged
 * and currentItemChanged signals caused by the rebuild are not sent back into the logic.
 * TSelectionPropDlg edits a copy of the selection's properties and writes them back only from
 * accept, keeping ApplySelectionProps's result for PriceSettingsChanged.
 */
#include "orders/ui/selection_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "core/ui/help_window.h"
#include "core/configuration.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/ui/context_menu.h"
#include "core/ui/dialog_buttons.h"
#include "core/ui/qt_posted_actions.h"
#include "orders/ui/position_dialogs.h"
#include "orders/ui/row_drop.h"
#include "exports/ui/export_dialogs.h"
#include "reports/ui/report_list_dlg.h"

namespace kvf {
namespace {


// Column indices. kIncluded holds only the check box; kOrder to kFile follow the order of
// FillRow's texts array (column c shows texts[c - 1]), and kColumns is the count, 8. The header
// labels, this order and that array must change together.
enum TColumn { kIncluded, kOrder, kPos, kWidth, kHeight, kNumber, kName, kFile, kColumns };

// DecodeDate splits the date into calendar parts, which QDate takes directly.
QDate ToQDate(TDateTime d) {
  const TCalendarDate c = DecodeDate(d);
  return QDate(c.year, c.month, c.day);
}

}  // namespace

// Each editor gets an object name so accept and tests can find it through Text or findChild; the
// values start from props_, a copy taken by PropsOf, so the selection is untouched until accept.
TSelectionPropDlg::TSelectionPropDlg(TkvfOrderSelection& selection, const TkvfSetup& setup, QWidget* parent)
    : QDialog(parent), selection_(selection), props_(PropsOf(selection)) {
  setWindowTitle(Q("Выборка"));
  auto* pages = new QTabWidget(this);
  auto* requisites = new QWidget(pages);
  auto* form = new QFormLayout(requisites);
  auto* number = new QLineEdit(Q(props_.selectionNo), requisites);
  number->setObjectName("SelectionNoEdit");
  form->addRow(Q("Выборка №"), number);
  date_ = new QDateEdit(ToQDate(props_.date), requisites);
  date_->setObjectName("RegDateEdit");
  date_->setCalendarPopup(true);
  date_->setDisplayFormat("dd.MM.yyyy");
  form->addRow(Q("От"), date_);
  auto* name = new QLineEdit(Q(props_.name), requisites);
  name->setObjectName("NameEdit");
  form->addRow(Q("Наименование"), name);
  nds_ = new QDoubleSpinBox(requisites);
  nds_->setObjectName("NDSTaxEdit");
  nds_->setRange(0, 999.99);
  nds_->setDecimals(2);
  nds_->setValue(props_.nds);
  form->addRow(Q("Ставка НДС, %"), nds_);
  priceGroup_ = new QComboBox(requisites);  // kept but not shown, as the price group is
  priceGroup_->setObjectName("PriceGrpNoCombo");
  for (const std::string& g : setup.PriceGroupNames) priceGroup_->addItem(Q(g));
  // A price group index outside the list leaves the combo with no current item, which accept turns
  // back into group 0.
  priceGroup_->setCurrentIndex(props_.priceGroupNo);
  priceGroup_->hide();
  round_ = new QComboBox(requisites);
  round_->setObjectName("RoundModeCombo");
  round_->addItems({Q("Нет"), Q("До мин. торговой величины")});
  round_->setCurrentIndex(props_.roundMode);
  form->addRow(Q("Режим округления"), round_);
  // The rates editor holds references to props_.rates and props_.currencyID, so currency and rate
  // changes land in props_ as they are made and accept need not read them.
  form->addRow(new TRatesEditor(props_.rates, props_.currencyID, requisites));
  QWidget* notes = NotesPage(pages, props_.note, memo_);
  pages->addTab(requisites, Q("Реквизиты"));
  pages->addTab(notes, Q("Примечания"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addWidget(DialogButtons(this));
  resize(520, 480);
}

// Finds the line edit among all descendants by object name; a name not set in the constructor
// gives null.
QLineEdit* TSelectionPropDlg::Text(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

// Every field is copied into props_ before the number is checked, so a rejected number keeps the
// dialog open and leaves the selection as it was.
void TSelectionPropDlg::accept() {
  props_.selectionNo = Text("SelectionNoEdit")->text().toStdString();
  props_.name = Text("NameEdit")->text().toStdString();
  const QDate d = date_->date();
  props_.date = EncodeDate(d.year(), d.month(), d.day());
  props_.nds = static_cast<float>(nds_->value());
  props_.roundMode = round_->currentIndex();
  // An index of -1 (no current item, for example no price groups) is stored as 0.
  props_.priceGroupNo = std::max(priceGroup_->currentIndex(), 0);
  props_.note.clear();
  // Splitting on '\n' always yields at least one line: an empty memo gives one empty line, removed
  // on the next line, while "a\n" keeps two lines, "a" and "".
  for (const QString& line : memo_->toPlainText().split('\n')) props_.note.push_back(line.toStdString());
  if (props_.note.size() == 1 && props_.note[0].empty()) props_.note.clear();
  if (!CheckSelectionNumber(props_.selectionNo)) return;
  priceChanged_ = ApplySelectionProps(props_, selection_);
  QDialog::accept();
}

// On Cancel priceSettingsChanged is set to false, whatever the dialog held.
bool TSelectionPropDlg::Execute(TkvfOrderSelection& selection, const TkvfSetup& setup, bool& priceSettingsChanged,
                                QWidget* parent) {
  TSelectionPropDlg dialog(selection, setup, parent);
  const bool ok = dialog.exec() == QDialog::Accepted;
  priceSettingsChanged = ok && dialog.PriceSettingsChanged();
  return ok;
}

// logic_ is created with this form as its host before the widgets exist, so the list is built
// afterwards and the first Refresh at the end fills it.
TOrderSelectionForm::TOrderSelectionForm(TDocumentFrame& frame, const TkvfConfig& config, TkvfSetup& setup,
                                         QWidget* parent)
    : QWidget(parent), frame_(frame), config_(config), setup_(setup),
      logic_(std::make_unique<TSelectionWindow>(*this, config, setup)), list_(new QTreeWidget(this)) {
  SetHelpTopic(this, "selection");
  auto* bar = new QMenuBar(this);
  BuildMenus(bar);
  auto* statusRow = new QHBoxLayout;
  for (int i = 0; i < 2; ++i) {
    status_[i] = new QLabel(this);
    status_[i]->setFrameShape(QFrame::Panel);
    status_[i]->setFrameShadow(QFrame::Sunken);
    // The second panel gets stretch 1 and the first stretch 0, so extra width goes to the second.
    status_[i]->setMinimumWidth(i == 0 ? 160 : 320);
    statusRow->addWidget(status_[i], i);
  }
  list_->setObjectName("ListView");
  list_->setColumnCount(kColumns);
  list_->setHeaderLabels({"[..]", Q("Заказ"), Q("Позиция"), Q("Ширина"), Q("Высота"), Q("Кол-во"), Q("Наименование"),
                          Q("Файл")});
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  // The filter is installed on the viewport, the object TakeRowDrop compares against, so drops
  // reach eventFilter before Qt handles them.
  list_->viewport()->installEventFilter(this);
  list_->header()->setSectionsClickable(true);
  // A click on the check column toggles every row's inclusion; the order, position, name and file
  // columns sort; width, height and quantity return without a refresh.
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    switch (column) {
      case kIncluded: logic_->ToggleAllIncluded(); break;
      case kOrder: logic_->SortByOrder(); break;
      case kPos: logic_->SortByPos(); break;
      case kName: logic_->SortByName(); break;
      case kFile: logic_->SortByFile(); break;
      default: return;
    }
    Refresh();
  });
  // Only check-box changes made by the user reach the logic; text changes and changes made during
  // Refresh are ignored.
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (filling_ || column != kIncluded) return;
    logic_->SetIncluded(list_->indexOfTopLevelItem(item), item->checkState(kIncluded) == Qt::Checked);
    frame_.DocumentStateChanged();
  });
  // A null item (the list cleared) selects index -1.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (filling_) return;
    logic_->Select(item ? list_->indexOfTopLevelItem(item) : -1);
    frame_.DocumentStateChanged();
  });
  // The names are the object names BuildMenus gives its actions, so the context menu reuses those
  // actions.
  InstallContextMenu(list_, this, {"AddOrderItem", "DeletePosItem", "RefreshSelectionItem", "", "PropertyItem"});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setMenuBar(bar);
  layout->addLayout(statusRow);
  layout->addWidget(list_, 1);
  resize(820, 460);
  Refresh();
}

// Qt deletes the children only after logic_ is gone, and the list can emit signals while being
// destroyed; cutting every child's connections to this form first keeps the lambdas from reaching
// a destroyed logic_.
TOrderSelectionForm::~TOrderSelectionForm() {
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// add binds AddMenuAction to this form, so each action is owned by it and is found by its object
// name.
void TOrderSelectionForm::BuildMenus(QMenuBar* bar) {
  auto add = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                    std::function<void()> slot) { return AddMenuAction(this, menu, name, caption, key, std::move(slot)); };
  QMenu* menu = bar->addMenu(Q("&Выборка"));
  add(menu, "PropertyItem", "&Реквизиты...", {}, [this] { Properties(); });
  add(menu, "AddOrderItem", "Добавить заказ...", QKeySequence(Qt::Key_Insert), [this] { Add(); });
  add(menu, "DeletePosItem", "&Удалить позицию", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { Delete(); });
  add(menu, "RefreshSelectionItem", "Обновить данные", {}, [this] { logic_->RefreshItems(true); });
  QMenu* service = bar->addMenu(Q("Сервис"));
  for (const TExportFormatDef& def : ExportFormats()) {
    add(service, def.menuItem, def.menuCaption, {}, [this, f = def.format] {
      TkvfOrderSelection& s = logic_->Selection();
      // The collector given to RunExport first activates the selection's logic, then gathers its
      // materials; it returns false, and the export is not written, when collecting throws or
      // reports any missing item, whose names are listed in the error.
      RunExport(f, s.FSelectionNo, logic_->FileName(), s.HasIncluded(), s.IncludedCount() == s.Count(), true,
                [this, &s](TkvfMatList& lines) {
                  logic_->Activate();
                  std::vector<std::string> missing;
                  try {
                    s.CollectMaterials(lines, &missing);
                  } catch (const std::exception& e) {
                    ShowError(e.what());
                    return false;
                  }
                  if (missing.empty()) return true;
                  std::string text = "Выборка собрана не полностью, экспорт не записан:";
                  for (const std::string& m : missing) text += "\r\n" + m;
                  ShowError(text);
                  return false;
                },
                this);
    });
  }
  // The sort submenu goes at the end of the "Выборка" menu, after its other actions.
  QMenu* sort = menu->addMenu(Q("Сортировать позиции"));
  add(sort, "SortOrderItem", "По заказам", {}, [this] { logic_->SortByOrder(), Refresh(); });
  add(sort, "SortPosItem", "По позициям", {}, [this] { logic_->SortByPos(), Refresh(); });
  add(sort, "SortNameItem", "По изделиям", {}, [this] { logic_->SortByName(), Refresh(); });
  add(sort, "SortFileNameItem", "По файлам", {}, [this] { logic_->SortByFile(), Refresh(); });
}

// Rows take the check box and can be dragged, but are not drop targets themselves; where a dragged
// row lands is read by eventFilter.
void TOrderSelectionForm::FillRow(QTreeWidgetItem* item, int index, bool refreshed) {
  const TSelectionRow row = logic_->Row(index, refreshed);
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
  item->setCheckState(kIncluded, row.included ? Qt::Checked : Qt::Unchecked);
  const std::string* texts[] = {&row.orderNo, &row.posNo, &row.width, &row.height, &row.number, &row.name, &row.file};
  for (int c = kOrder; c < kColumns; ++c) {
    item->setText(c, Q(*texts[c - 1]));
    if (c == kWidth || c == kHeight || c == kNumber) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
}

// Refresh is the only place rows are built; it throws the old items away and makes one item per
// selection row, so item i is always row i of the logic.
void TOrderSelectionForm::Refresh() {
  filling_ = true;
  const bool refreshed = list_->topLevelItemCount() > 0;  // rows refreshed after a change show one decimal
  list_->clear();
  for (int i = 0; i < logic_->Selection().Count(); ++i) FillRow(new QTreeWidgetItem(list_), i, refreshed);
  for (int c = 0; c < kColumns; ++c) list_->resizeColumnToContents(c);
  const int sel = logic_->SelIndex();
  // The current item is set while filling_ is still true, so restoring it does not call Select
  // again.
  if (sel >= 0 && sel < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(sel));
  filling_ = false;
  const auto status = logic_->StatusTexts();
  status_[0]->setText(Q(status[0]));
  status_[1]->setText(Q(status[1]));
  setWindowTitle(Q(logic_->FileName()));
  frame_.DocumentStateChanged();
}

// Delete is enabled only when the logic's selected index names an existing row.
TDocCommandStates TOrderSelectionForm::CommandStates() const {
  TDocCommandStates s;
  s.save = !logic_->IsSaved();
  s.saveAs = true;
  s.print = logic_->CanPrint();
  s.properties = s.add = true;
  s.remove = logic_->SelIndex() >= 0 && logic_->SelIndex() < logic_->Selection().Count();
  return s;
}

void TOrderSelectionForm::Activated() {
  logic_->Activate();
  setWindowTitle(Q(logic_->FileName()));
}

// The list is emptied before Refresh so that Refresh sees no rows and fills the opened selection
// as a first fill (refreshed false).
bool TOrderSelectionForm::OpenFile(const std::string& file) {
  if (!logic_->OpenSelection(file)) return false;
  list_->clear();
  Refresh();
  return true;
}

// Refresh runs even when saving fails, so the title and status texts always match the logic.
bool TOrderSelectionForm::SaveFile(const std::string& file) {
  const bool saved = logic_->SaveSelection(file);
  Refresh();
  return saved;
}

void TOrderSelectionForm::Print() {
  // The report dialog gets no order, only this selection.
  if (logic_->CanPrint()) TReportListDlg::Execute(nullptr, &logic_->Selection(), window());
}

void TOrderSelectionForm::Properties() {
  logic_->Properties();
  Refresh();
}

// Several order files can be chosen at once; each is added in turn under the wait guard, whose
// block ends before Refresh.
void TOrderSelectionForm::Add() {
  TFileDialogSpec spec;
  spec.Title = "Открыть заказ...";
  spec.Filter = "Заказ (*.kfo *.kfo370)|*.kfo *.kfo370|Все файлы (*.*)|*.*";
  spec.DefaultExt = "*.kfo";
  spec.InitialDir = config_.OrdersDir;
  spec.MultiSelect = true;
  const auto choice = frame_.ChooseFiles(spec);
  if (!choice) return;
  {
    TWaitGuard wait;
    for (const std::string& file : choice->Files) logic_->AddOrder(file);
  }
  Refresh();
}

void TOrderSelectionForm::Delete() {
  if (logic_->DeleteItem()) Refresh();
}

// The registry is kept only when it is a QWidget; the QPointer then turns null if that window is
// destroyed before AddFromRegistry runs.
void TOrderSelectionForm::SetSourceRegistry(TDocumentWindow* registry) {
  source_ = dynamic_cast<QWidget*>(registry);
  logic_->SetSourceRegistry(source_ != nullptr);
}

// Used once: the source is cleared at once, and if the registry window is gone the logic is told
// there is no source any more.
void TOrderSelectionForm::AddFromRegistry() {
  auto* registry = dynamic_cast<TDocumentWindow*>(source_.data());
  source_ = nullptr;
  if (!registry) {
    logic_->SetSourceRegistry(false);
    return;
  }
  logic_->AddFromRegistry(registry->TakeSelectedOrders());
  Refresh();
}

bool TOrderSelectionForm::RunPropertiesDialog(TkvfOrderSelection& selection, bool& priceSettingsChanged) {
  return TSelectionPropDlg::Execute(selection, setup_, priceSettingsChanged, this);
}

std::optional<std::string> TOrderSelectionForm::ChooseSaveName(const std::string& proposed) {
  return frame_.ChooseSaveName(*this, proposed);
}

bool TOrderSelectionForm::SaveThroughFrame(bool saveAs) {
  return saveAs ? frame_.SaveDocumentAs(*this) : frame_.SaveDocument(*this);
}

// The action runs later, from the posted queue; the QPointer lets it do nothing when the window
// has been destroyed meanwhile. Only UM_INITDOCUMENT and UM_ADDREGORDERS do anything.
void TOrderSelectionForm::Post(int message) {
  QtPostedActions().Post(message, [window = QPointer<TOrderSelectionForm>(this), message] {
    if (!window) return;
    if (message == UM_INITDOCUMENT) window->Properties();
    if (message == UM_ADDREGORDERS) window->AddFromRegistry();
  });
}

// The logic decides whether the window may close; on closing, the frame's status panels 2 and 3
// are emptied.
void TOrderSelectionForm::closeEvent(QCloseEvent* event) {
  if (!logic_->CanClose()) {
    event->ignore();
    return;
  }
  frame_.SetStatusText(2, "");
  frame_.SetStatusText(3, "");
  event->accept();
}

// Every drop on the viewport is consumed, even one whose ends are not rows, so Qt never moves
// items itself; a real move goes through the logic and the list is rebuilt from it.
bool TOrderSelectionForm::eventFilter(QObject* watched, QEvent* event) {
  if (const auto drop = TakeRowDrop(list_, watched, event)) {
    if (drop->first >= 0) {
      logic_->MoveItem(drop->first, drop->second);
      Refresh();
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kvf
