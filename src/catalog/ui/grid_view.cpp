/*
 * A QTableView bound to a TTable through a TTableModel, plus a button row that moves and edits the
 * same table. Cursor and view follow each other both ways: the model's CurrentRowChanged moves the
 * view's current row, and the view's current-row change calls StandOn on the model. A signal
 * blocker keeps one direction from firing the other. Key presses go first to GridKeyAction with
 * this view as host, and the marked rows serve both that and the record clipboard. The navigator
 * listens to table changes to re-enable its buttons and drops its listener when destroyed.
 */
#include "catalog/ui/grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>
#include <set>

#include "storage/table.h"
#include "catalog/ui/table_model.h"
#include "core/error.h"
#include "core/prompts.h"

namespace kvf {
namespace {

// Field names in column order, which is how the model maps columns to fields.
std::vector<std::string> Fields(const std::vector<TGridColumn>& columns) {
  std::vector<std::string> fields;
  for (const TGridColumn& c : columns) fields.push_back(c.field);
  return fields;
}

// Only the keys GridKeyAction tells apart are mapped; every other key becomes Other.
TGridKey KeyOf(int key) {
  switch (key) {
    case Qt::Key_Insert: return TGridKey::Insert;
    case Qt::Key_Delete: return TGridKey::Delete;
    case Qt::Key_C: return TGridKey::C;
    case Qt::Key_V: return TGridKey::V;
    case Qt::Key_B: return TGridKey::B;
    default: return TGridKey::Other;
  }
}

}  // namespace

TGridView::TGridView(TTable& table, const std::vector<TGridColumn>& columns, QWidget* parent)
    : QTableView(parent), table_(table), model_(std::make_unique<TTableModel>(table, Fields(columns))) {
  setModel(model_.get());
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAlternatingRowColors(true);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);  // no empty band right of the last column
  // Widths are counted in widths of the digit zero, e.g. 12 chars at 7 px give 96 px, raised to
  // the caption's size hint if that is wider.
  const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (size_t i = 0; i < columns.size(); ++i) {
    const TGridColumn& c = columns[i];
    if (!c.caption.empty()) model_->setHeaderData(static_cast<int>(i), Qt::Horizontal, QString::fromStdString(c.caption));
    if (c.widthChars > 0)  // never narrower than its caption
      setColumnWidth(static_cast<int>(i), std::max(c.widthChars * charWidth + 12,
                                                   horizontalHeader()->sectionSizeHint(static_cast<int>(i))));
  }
  connect(model_.get(), &TTableModel::CurrentRowChanged, this, [this](int row) {
    if (row >= 0 && row < model_->rowCount()) {
      // Blocking the selection model's signals keeps currentRowChanged from calling StandOn back
      // on a model that already stands on this row.
      const QSignalBlocker block(selectionModel());
      // the marks stay while the table walks them (copying, deleting); a single row follows the cursor
      const auto how = MarkedRows().empty() ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                            : QItemSelectionModel::NoUpdate;
      // Keeps the current column; with no current index the column is -1, so 0 is used.
      selectionModel()->setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)), how);
    }
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // The reverse direction: a click or arrow key in the view moves the table's cursor.
            if (current.isValid()) model_->StandOn(current.row());
          });
  horizontalHeader()->setSectionsClickable(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // The callback is empty unless a dialog sets it, and title clicks are then ignored.
    if (onTitleClick && column >= 0 && column < model_->columnCount()) onTitleClick(model_->FieldAt(column));
  });
}

// model_ is destroyed before the QTableView base, so the view is detached first and the base never
// touches a deleted model.
TGridView::~TGridView() { setModel(nullptr); }

// Column 0 stands in when there is no current cell; a model without columns gives empty text.
std::string TGridView::CurrentField() const {
  const int column = std::max(currentIndex().column(), 0);
  return column < model_->columnCount() ? model_->FieldAt(column) : std::string();
}

// Sorted and deduplicated through std::set: selecting rows 5, 2 and 9 in that order gives 2, 5, 9.
std::vector<int> TGridView::MarkedRows() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  if (rows.size() < 2) return {};  // one selected row is the current row, not a marking
  std::set<int> sorted;
  for (const QModelIndex& i : rows) sorted.insert(i.row());
  return {sorted.begin(), sorted.end()};
}

std::vector<TBookmark> TGridView::SelectedRows() {
  std::vector<TBookmark> rows;
  // View positions become table bookmarks in the same top-to-bottom order.
  for (int pos : MarkedRows()) rows.push_back(table_.BookmarkAt(pos));
  return rows;
}

void TGridView::ClearMarks() { selectionModel()->clearSelection(); }

std::string TGridView::ClipboardText() const { return QApplication::clipboard()->text().toStdString(); }

void TGridView::SetClipboardText(const std::string& text) {
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

// Uses the current cell's own line editor if it has one, else the focused line edit; with neither,
// the text is dropped.
void TGridView::PasteIntoEditor(const std::string& text) {
  if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(currentIndex()))) editor->insert(QString::fromStdString(text));
  else if (auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget())) focused->insert(QString::fromStdString(text));
}

void TGridView::keyPressEvent(QKeyEvent* event) {
  // The shift, control and open-editor state that GridKeyAction decides from.
  const TGridKeyState state{(event->modifiers() & Qt::ShiftModifier) != 0,
                            (event->modifiers() & Qt::ControlModifier) != 0,
                            this->state() == QAbstractItemView::EditingState};
  try {
    // A handled key is consumed. A key whose action throws is consumed too after the error is
    // shown, so the default QTableView handling never runs after a failed action.
    if (GridKeyAction(table_, *this, KeyOf(event->key()), state, handlers_)) {
      event->accept();
      return;
    }
  } catch (const EKvfError& e) {
    ShowError(e.what());
    event->accept();
    return;
  }
  // Unhandled keys keep QTableView's usual navigation and editing.
  QTableView::keyPressEvent(event);
}

TRecordNavigator::TRecordNavigator(TTable& table, const std::vector<TButton>& buttons, QWidget* parent)
    : QWidget(parent), table_(table) {
  // Both tables are indexed by TButton, so they must follow the enum's order.
  static const char* const kHints[] = {"Первая",   "Предыдущая",     "Следующая",          "Последняя",
                                       "Новая",    "Удалить",        "Редактировать",      "Записать изменения",
                                       "Отказаться от изменений", "Обновить экран"};
  static const char* const kGlyphs[] = {"|◀", "◀", "▶", "▶|", "+", "−", "✎", "✔", "✖", "↻"};
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (TButton b : buttons) {
    auto* button = new QToolButton(this);
    button->setText(QString::fromUtf8(kGlyphs[b]));
    button->setToolTip(QString::fromUtf8(kHints[b]));
    button->setAutoRaise(true);
    layout->addWidget(button);
    buttons_.emplace_back(b, button);
    // Table errors are shown instead of escaping the Qt slot, and the buttons are refreshed after
    // every click.
    connect(button, &QToolButton::clicked, this, [this, b] {
      try {
        switch (b) {
          case First: table_.First(); break;
          case Prior: table_.Prior(); break;
          case Next: table_.Next(); break;
          case Last: table_.Last(); break;
          // Adds the new row through Append, not at the cursor.
          case Insert: table_.Append(); break;
          case Delete:
            // The row is deleted only after the user confirms.
            if (AskConfirm("Удалить запись?", false)) table_.Delete();
            break;
          case Edit: table_.Edit(); break;
          case Post: table_.Post(); break;
          case Cancel: table_.Cancel(); break;
          case Refresh: table_.Refresh(); break;
        }
      } catch (const EKvfError& e) {
        ShowError(e.what());
      }
      UpdateButtons();
    });
  }
  layout->addStretch();
  // Every table change re-evaluates the buttons. The id is kept so the destructor can unsubscribe
  // this listener, which captures this.
  listener_ = table_.AddListener([this](const TTableChange&) { UpdateButtons(); });
  UpdateButtons();
}

TRecordNavigator::~TRecordNavigator() { table_.RemoveListener(listener_); }

// Null for a button that was not passed to the constructor.
QToolButton* TRecordNavigator::Button(TButton which) const {
  for (const auto& [b, button] : buttons_)
    if (b == which) return button;
  return nullptr;
}

// Moving and Refresh need an active table not being edited, and moving also needs rows. Insert
// needs an editable table; Delete and Edit also need rows. Post and Cancel are on only while
// editing, so in insert state only those two are enabled.
void TRecordNavigator::UpdateButtons() {
  const bool active = table_.Active();
  const bool editing = active && (table_.State() == TDataSetState::Edit || table_.State() == TDataSetState::Insert);
  const bool editable = active && table_.Editable();
  // An inactive table counts as empty.
  const bool empty = !active || table_.ViewCount() == 0;
  for (const auto& [b, button] : buttons_) {
    bool on = active;
    switch (b) {
      case First:
      case Prior:
      case Next:
      case Last: on = active && !empty && !editing; break;
      case Insert: on = editable && !editing; break;
      case Delete: on = editable && !empty && !editing; break;
      case Edit: on = editable && !empty && !editing; break;
      case Post:
      case Cancel: on = editing; break;
      case Refresh: on = active && !editing; break;
    }
    button->setEnabled(on);
  }
}

}  // namespace kvf
