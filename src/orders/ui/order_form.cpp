/*
 * Displays one order as a Qt form that drives a TOrderWindow, which holds the order and its
 * editing logic, and also serves as that window's host for the position, fittings, sizes and
 * properties dialogs, save names and posted messages. Menu actions and list signals call into the
 * logic, and a true result is followed by Refresh. Refresh rebuilds every row, the status labels,
 * the title and the sketch of the selected position. While it runs, filling_ stops the list's own
 * signals from writing back into the logic. CommandStates translates the logic's states into the
 * frame's document commands and the enabled menu actions. eventFilter handles Enter, sketch
 * clicks, row drops, and the frame's size state.
 */
#include "orders/ui/order_form.h"

#include <QAction>
#include <algorithm>
#include <QCloseEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "core/ui/help_window.h"
#include "core/configuration.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/ui/context_menu.h"
#include "core/ui/qt_posted_actions.h"
#include "engine/ui/set_furn_dlg.h"
#include "exports/ui/export_dialogs.h"
#include "orders/ui/position_dialogs.h"
#include "orders/ui/row_drop.h"
#include "sizing/ui/sketch_view.h"
#include "reports/ui/report_list_dlg.h"

namespace kvf {
namespace {


// Column order of the list. kColumns is the column count (8), and FillRow maps column c to text
// c-1 because column 0 holds only the check box.
enum TColumn { kIncluded, kPosNo, kWidth, kHeight, kNumber, kName, kPrice, kCost, kColumns };

}  // namespace

TOrderForm::TOrderForm(TDocumentFrame& frame, const TkvfConfig& config, TkvfSetup& setup, std::string programDir,
                       QWidget* parent)
    : QWidget(parent),
      frame_(frame),
      setup_(setup),
      logic_(std::make_unique<TOrderWindow>(*this, config, setup, std::move(programDir))),
      list_(new QTreeWidget(this)),
      sketch_(new TSketchView(this)),
      info_(new QPlainTextEdit(this)) {
  SetHelpTopic(this, "order");
  auto* bar = new QMenuBar(this);
  BuildMenus(bar);

  auto* statusRow = new QHBoxLayout;
  // Four status labels with these minimum widths. Only the last one stretches, and Refresh fills
  // them from StatusTexts.
  const int widths[] = {160, 220, 220, 60};
  for (int i = 0; i < 4; ++i) {
    status_[i] = new QLabel(this);
    status_[i]->setFrameShape(QFrame::Panel);
    status_[i]->setFrameShadow(QFrame::Sunken);
    status_[i]->setMinimumWidth(widths[i]);
    statusRow->addWidget(status_[i], i == 3 ? 1 : 0);
  }

  list_->setObjectName("ListView");
  list_->setColumnCount(kColumns);
  list_->setHeaderLabels({"[..]", Q("Позиция"), Q("Ширина"), Q("Высота"), Q("Кол-во"), Q("Наименование"), Q("Цена"),
                          Q("Стоимость")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->header()->setSectionsClickable(true);
  // Both the viewport and the list itself are filtered. Enter is taken on the list, and every
  // event is offered to TakeRowDrop.
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  // The check-box header toggles all items, and the position and name headers sort. Other columns
  // return before Refresh, leaving the list as it is.
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (column == kIncluded) logic_->ToggleAllIncluded();
    else if (column == kPosNo) logic_->SortByPosNo();
    else if (column == kName) logic_->SortByName();
    else return;
    Refresh();
  });
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // Refresh sets check states while filling, which emits itemChanged. Without this guard each
    // fill would write inclusion back and mark the order changed.
    if (filling_ || column != kIncluded) return;
    logic_->SetIncluded(list_->indexOfTopLevelItem(item), item->checkState(kIncluded) == Qt::Checked);
    frame_.DocumentStateChanged();
  });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Refresh moves the current item while filling. Refresh calls ShowSelected itself afterwards,
    // so the signal is ignored then.
    if (filling_) return;
    logic_->Select(item ? list_->indexOfTopLevelItem(item) : -1);
    ShowSelected();
    frame_.DocumentStateChanged();
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
  // Empty names are separators. The callback updates the enabled states through CommandStates.
  InstallContextMenu(list_, this,
                     {"NewPosItem", "EditPosItem", "ResizePosItem", "DeletePosItem", "", "CopyItem", "PasteItem",
                      "UndoItem", "", "FindItem", "RecalcItem"},
                     [this] { CommandStates(); });

  sketch_->setObjectName("PaintBox");
  sketch_->setCursor(Qt::PointingHandCursor);
  sketch_->setToolTip(Q("Реквизиты заказа"));
  sketch_->installEventFilter(this);
  info_->setObjectName("ConstructionInfo");
  info_->setReadOnly(true);
  auto* right = new QSplitter(Qt::Vertical, this);
  right->addWidget(sketch_);
  right->addWidget(info_);
  // The sketch takes three parts and the information one. The list and the right side share the
  // width 3 to 2.
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 1);
  auto* split = new QSplitter(this);
  split->addWidget(list_);
  split->addWidget(right);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setMenuBar(bar);
  layout->addLayout(statusRow);
  layout->addWidget(split, 1);
  resize(900, 520);
  Refresh();
}

TOrderForm::~TOrderForm() = default;

// Finds a child action by its object name. It returns null when no action has that name, which
// CommandStates checks before each use.
QAction* TOrderForm::Action(const char* name) const { return findChild<QAction*>(QLatin1String(name)); }

void TOrderForm::BuildMenus(QMenuBar* bar) {
  auto add = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                    std::function<void()> slot) { return AddMenuAction(this, menu, name, caption, key, std::move(slot)); };
  QMenu* edit = bar->addMenu(Q("&Правка"));
  add(edit, "UndoItem", "Отменить", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
    if (logic_->Undo()) Refresh();
  });
  edit->addSeparator();
  // Copying leaves the list as it is. Only the frame's command states are updated, which may now
  // allow pasting.
  add(edit, "CopyItem", "Копировать позиции", QKeySequence(Qt::CTRL | Qt::Key_C), [this] {
    logic_->CopyPositions(SelectedRows());
    frame_.DocumentStateChanged();
  });
  add(edit, "PasteItem", "Вставить позиции", QKeySequence(Qt::CTRL | Qt::Key_V), [this] {
    if (logic_->PastePositions() > 0) Refresh();
  });
  add(edit, "MergeItem", "&Добавить из файла...", {}, [this] {
    // A cancelled file choice or a merge of no positions leaves the list as it is.
    if (const auto file = frame_.ChooseOrderFile(); file && logic_->MergeFromFile(*file) > 0) Refresh();
  });
  edit->addSeparator();
  add(edit, "SelectAllItem", "Выделить все", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { list_->selectAll(); });
  add(edit, "ClearOrderItem", "Очистить заказ", {}, [this] {
    if (logic_->ClearOrder()) Refresh();
    // Focus goes back to the list whether or not the order was cleared.
    list_->setFocus();
  });
  QMenu* order = bar->addMenu(Q("&Заказ"));
  add(order, "PropertyItem", "Реквизиты заказа...", {}, [this] { Properties(); });
  add(order, "NewPosItem", "Добавить позицию...", QKeySequence(Qt::Key_Insert), [this] { Add(); });
  add(order, "EditPosItem", "Изменить позицию...", {}, [this] { Edit(); });
  add(order, "ResizePosItem", "Размеры...", QKeySequence(Qt::CTRL | Qt::Key_E), [this] { Resize(); });
  add(order, "DeletePosItem", "Удалить позицию", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { Delete(); });
  add(order, "FindItem", "Найти позицию...", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Find(); });
  add(order, "FindNextItem", "Найти далее", QKeySequence(Qt::Key_F3), [this] {
    // The old "not found" text is cleared before searching, so a stale message never outlives a
    // successful search.
    frame_.SetStatusText(0, "");
    if (logic_->FindNext())
      Refresh();
    else
      frame_.SetStatusText(0, "Запись не найдена");
  });
  add(order, "RecalcItem", "Пересчитать", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Recalc(); });
  add(order, "RegistrateItem", "Зарегистрировать в реестре", {}, [this] {
    logic_->Register();
  });
  QMenu* service = bar->addMenu(Q("Сервис"));
  for (const TExportFormatDef& def : ExportFormats()) {
    // One action per export format, each capturing its format by value. The collecting callback
    // reports a thrown error and returns false instead of letting it leave the export.
    add(service, def.menuItem, def.menuCaption, {}, [this, f = def.format] {
      TkvfOrder& o = logic_->Order();
      RunExport(f, o.FOrderNo, logic_->FileName(), o.HasIncluded(), o.IncludedCount() == o.Count(), false,
                [this, &o](TkvfMatList& lines) {
                  try {
                    o.CollectMaterials(lines);
                    return true;
                  } catch (const std::exception& e) {
                    ShowError(e.what());
                    return false;
                  }
                },
                this);
    });
  }
  QMenu* sort = order->addMenu(Q("Сортировать"));
  add(sort, "SortPosItem", "По номеру позиции", {}, [this] {
    logic_->SortByPosNo();
    Refresh();
  });
  add(sort, "SortNameItem", "По наименованию", {}, [this] {
    logic_->SortByName();
    Refresh();
  });
}

void TOrderForm::FillRow(QTreeWidgetItem* item, int index) {
  const TPositionRow row = logic_->Row(index);
  // Rows can be checked and dragged but are never drop targets, so an internal move cannot drop
  // one row into another as its child.
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
  item->setCheckState(kIncluded, row.included ? Qt::Checked : Qt::Unchecked);
  const std::string* texts[] = {&row.posNo, &row.width, &row.height, &row.number, &row.name, &row.price, &row.cost};
  for (int c = kPosNo; c < kColumns; ++c) {
    item->setText(c, Q(*texts[c - 1]));
    // Every column except position and name holds a number and is right-aligned.
    if (c != kName && c != kPosNo) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void TOrderForm::Refresh() {
  filling_ = true;
  list_->clear();
  // The list is rebuilt from scratch from the logic each time, with no row-by-row update.
  for (int i = 0; i < logic_->Order().Count(); ++i) FillRow(new QTreeWidgetItem(list_), i);
  for (int c = 0; c < kColumns; ++c) list_->resizeColumnToContents(c);
  const int sel = logic_->SelIndex();
  // The current row is restored from the logic's index, which is skipped when out of range.
  if (sel >= 0 && sel < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(sel));
  filling_ = false;
  const std::vector<std::string> status = logic_->StatusTexts();
  // StatusTexts must give at least four strings, one per label.
  for (int i = 0; i < 4; ++i) status_[i]->setText(Q(status[static_cast<size_t>(i)]));
  setWindowTitle(Q(logic_->Title()));
  ShowSelected();
  frame_.DocumentStateChanged();
}

void TOrderForm::ShowSelected() {
  const int sel = logic_->SelIndex();
  const auto& positions = logic_->Order().Positions;
  // With no valid selection the sketch gets null. ConstructionInfo is asked with the same index,
  // -1 included.
  sketch_->SetConstruction(sel >= 0 && sel < static_cast<int>(positions.size()) ? positions[static_cast<size_t>(sel)].get()
                                                                               : nullptr);
  QString text;
  for (const std::string& line : logic_->ConstructionInfo(sel)) text += Q(line) + "\n";
  info_->setPlainText(text);
}

TDocCommandStates TOrderForm::CommandStates() const {
  const TOrderCommandStates s = logic_->States();
  TDocCommandStates d;
  d.save = s.save;
  // Save As, Properties and Add are always available. Edit and Delete follow the logic's
  // editDelete state, which also enables Resize and Copy.
  d.saveAs = true;
  d.print = s.print;
  d.properties = d.add = true;
  d.edit = d.remove = s.editDelete;
  if (QAction* a = Action("EditPosItem")) a->setEnabled(s.editDelete);
  if (QAction* a = Action("DeletePosItem")) a->setEnabled(s.editDelete);
  if (QAction* a = Action("ResizePosItem")) a->setEnabled(s.editDelete);
  if (QAction* a = Action("UndoItem")) a->setEnabled(s.undo);
  if (QAction* a = Action("RecalcItem")) a->setEnabled(s.recalc);
  if (QAction* a = Action("SelectAllItem")) a->setEnabled(s.selectAll);
  if (QAction* a = Action("CopyItem")) a->setEnabled(s.editDelete);
  // Paste depends on the static CanPaste, not on this order's state.
  if (QAction* a = Action("PasteItem")) a->setEnabled(TOrderWindow::CanPaste());
  return d;
}

void TOrderForm::Activated() {
  logic_->Activate();
  setWindowTitle(Q(logic_->Title()));
  update();
}

bool TOrderForm::OpenFile(const std::string& file) {
  if (!logic_->OpenOrder(file)) return false;
  Refresh();
  return true;
}

bool TOrderForm::SaveFile(const std::string& file) {
  const bool saved = logic_->SaveOrder(file);
  // Refresh runs whether or not the save succeeded, so the title and states follow whatever the
  // logic now holds.
  Refresh();
  return saved;
}

void TOrderForm::Print() {
  if (logic_->States().print) TReportListDlg::Execute(&logic_->Order(), nullptr, window());  // centred on the main window
}

void TOrderForm::Properties() {
  logic_->Properties();
  Refresh();
}

void TOrderForm::Add() {
  if (logic_->NewPosition()) Refresh();
}

void TOrderForm::Edit() {
  if (logic_->EditPosition()) Refresh();
}

void TOrderForm::Delete() {
  if (logic_->DeletePositions(SelectedRows())) Refresh();
  list_->setFocus();  // the question box gave it away: Ctrl+Z and the arrows work on at once
}

void TOrderForm::Resize() {
  if (logic_->ResizePosition()) Refresh();
}

std::vector<int> TOrderForm::SelectedRows() const {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : list_->selectedItems()) rows.push_back(list_->indexOfTopLevelItem(item));
  // selectedItems comes in selection order. The row indexes are sorted ascending before they go to
  // the logic.
  std::sort(rows.begin(), rows.end());
  return rows;
}


void TOrderForm::Find() {
  const auto text = InputBox("Поиск", "Номер или название позиции", "");
  // A cancelled input box does nothing, and the status is left as it was.
  if (!text) return;
  frame_.SetStatusText(0, "");
  if (logic_->Find(*text))
    Refresh();
  else
    frame_.SetStatusText(0, "Запись не найдена");
}

void TOrderForm::Recalc() {
  logic_->Recalc();
  Refresh();
}

bool TOrderForm::RunPositionDialog(TkvfOrder& order, TkvfConstruction& position) {
  // A default fittings-system group of 1 passes 1. Any other group passes 0.
  return TSimplePosPropDlg::Execute(order, position, setup_.DefFurnSysGroup == 1 ? 1 : 0, this);
}

bool TOrderForm::RunFittingsDialog(TkvfConstruction& position) {
  // The fittings dialog is given a callback that asks for the position's sizes through the simple
  // position dialog.
  return TSetFurnDlg::Execute(&position, setup_, this, [this](TkvfConstruction& c) {
    return TSimplePosPropDlg::AskSizes(logic_->Order(), c, this);
  });
}

bool TOrderForm::RunSizesDialog(TkvfOrder& order, TkvfConstruction& position, const TOutlineParams& sizes,
                                bool& needsFittings) {
  return TSimplePosPropDlg::ExecuteResize(order, position, sizes, needsFittings, this);
}

bool TOrderForm::RunPropertiesDialog(TkvfOrder& order, bool& priceSettingsChanged) {
  return TOrderPropDlg::Execute(order, priceSettingsChanged, this);
}

std::optional<std::string> TOrderForm::ChooseSaveName(const std::string& proposed) {
  return frame_.ChooseSaveName(*this, proposed);
}

bool TOrderForm::SaveThroughFrame(bool saveAs) {
  return saveAs ? frame_.SaveDocumentAs(*this) : frame_.SaveDocument(*this);
}

void TOrderForm::Post(int message) {
  // The action runs later, from the posted queue. The QPointer turns to null if the form was
  // destroyed in between. Only UM_INITDOCUMENT and UM_RECALC do anything here.
  QtPostedActions().Post(message, [window = QPointer<TOrderForm>(this), message] {
    if (!window) return;  // closed before the action ran
    if (message == UM_INITDOCUMENT) window->Properties();
    if (message == UM_RECALC) window->Recalc();
  });
}

void TOrderForm::closeEvent(QCloseEvent* event) {
  // CanClose may ask whether to save. Cancel, or a failed save, ignores the event and keeps the
  // window open.
  if (!logic_->CanClose()) {
    event->ignore();
    return;
  }
  // Status panes 2 and 3 of the frame are cleared when the window closes.
  frame_.SetStatusText(2, "");
  frame_.SetStatusText(3, "");
  event->accept();
}

void TOrderForm::showEvent(QShowEvent* event) {
  // The parent frame is filtered so that its resizes and state changes reach eventFilter.
  if (QWidget* frameWindow = parentWidget()) frameWindow->installEventFilter(this);  // its size and state
  QWidget::showEvent(event);
}

bool TOrderForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange) &&
      parentWidget()->isVisible()) {
    // The state of the last resized order window is what the next first window takes.
    const QWidget* w = parentWidget();
    // The frame's state is recorded as 1 for minimized, 2 for maximized and 0 otherwise. Events
    // while it is hidden are not recorded.
    setup_.OrderWinState = w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
  }
  // A click on the sketch opens the order properties, and the event is consumed.
  if (watched == sketch_ && event->type() == QEvent::MouseButtonRelease) {
    Properties();
    return true;
  }
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter edits the current position and is consumed, so the list does not handle it too.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Edit();
      return true;
    }
  }
  if (const auto drop = TakeRowDrop(list_, watched, event)) {
    // A drop whose source row is negative is consumed without a move. Returning true keeps Qt's
    // own internal move from reordering rows, so the logic reorders and Refresh rebuilds the list.
    if (drop->first >= 0) {
      logic_->MovePosition(drop->first, drop->second);
      Refresh();
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kvf
