/*
 * Implements the item model over a table: data() reads each cell by view position and formats it
 * by its declared field, optionally through a per-field text maker. Rows are exposed in batches of
 * kBatch through canFetchMore and fetchMore. A listener registered in the constructor and removed
 * in the destructor turns the table's change events into dataChanged, a model reset or
 * CurrentRowChanged. setData edits through the table's Edit, SetValue and Post, and cancels the
 * edit on EKvfError.
 */
#include "catalog/ui/table_model.h"

#include <algorithm>

#include "storage/table.h"
#include "core/datetime.h"
#include "core/display_format.h"
#include "core/error.h"
#include "core/prompts.h"

namespace kvf {
namespace {

// Numbers in the program's display formats (a decimal comma once the main
// window set it; money with grouping and at least two places).
QString Text(const TFieldValue& v, const TFieldDef* field) {
  // Blank values, undeclared fields, text and integer fields, and numeric types other than Money,
  // BCD and Date fall through to the value's own text.
  if (field && !IsBlank(v) && !field->IsText() && !field->IsInteger()) {
    if (field->type == TFieldType::Money) {
      const TMoney m = ValueAsMoney(v);
      // A raw value divisible by 100 shows two places, otherwise four: Raw() 12300 gives two,
      // 12345 gives four.
      const int places = m.Raw() % 100 == 0 ? 2 : 4;
      return QString::fromStdString(FormatMoneyDisplay(m, places));
    }
    if (field->type == TFieldType::BCD) return QString::fromStdString(FormatFloatDisplay(ValueAsFloat(v)));
    if (field->type == TFieldType::Date) return QString::fromStdString(FormatDate(ValueAsFloat(v)));
  }
  return QString::fromStdString(ValueAsString(v));
}

}  // namespace

TTableModel::TTableModel(TTable& table, std::vector<std::string> fields, QObject* parent)
    : QAbstractTableModel(parent), table_(table), fields_(fields.empty() ? table.FieldNames() : std::move(fields)) {
  // Only the first batch is exposed at first: a view of 1000 rows starts at 256, a view of 10 rows
  // at 10.
  fetched_ = std::min(kBatch, table_.ViewCount());
  // The lambda captures this, so the destructor must remove the listener before the model goes
  // away.
  listener_ = table_.AddListener(
      [this](const TTableChange& c) { OnTableChange(static_cast<int>(c.kind), c.row, c.field); });
}

TTableModel::~TTableModel() { table_.RemoveListener(listener_); }

int TTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fetched_; }

int TTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant TTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole) {  // numbers line up on the right
    const TFieldDef* f = table_.Def().FindDeclared(FieldAt(index.column()));
    return f && !f->IsText() ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const std::string& field = FieldAt(index.column());
  const QString text = Text(table_.ValueAt(index.row(), field), table_.Def().FindDeclared(field));
  if (role == Qt::DisplayRole) {
    const auto made = cellText_.find(field);
    // The maker applies only to DisplayRole; EditRole gets the plain formatted text, so an editor
    // starts from the value itself.
    if (made != cellText_.end()) return made->second(index.row(), text);
  }
  return text;
}

void TTableModel::SetCellText(const std::string& field, TCellText make) {
  cellText_[field] = std::move(make);
  // Every fetched cell is repainted, since a maker may depend on the row; with no rows fetched,
  // index(-1, ...) would be invalid, so nothing is signalled.
  if (fetched_ > 0) emit dataChanged(index(0, 0), index(fetched_ - 1, columnCount() - 1));
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  const size_t s = static_cast<size_t>(section);
  // An empty or never-set caption falls back to the field name.
  return s < captions_.size() && !captions_[s].isEmpty() ? captions_[s] : QString::fromStdString(FieldAt(section));
}

bool TTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
      (role != Qt::EditRole && role != Qt::DisplayRole))
    return false;
  // Captions grow to the field count on first use, so any column can be set in any order.
  captions_.resize(fields_.size());
  captions_[static_cast<size_t>(section)] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

Qt::ItemFlags TTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && table_.Editable()) f |= Qt::ItemIsEditable;
  return f;
}

bool TTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !table_.Editable()) return false;
  try {
    // The row index is turned into a bookmark because rows are read by position; if the table
    // cannot go there, nothing is edited.
    if (!table_.GotoBookmark(table_.BookmarkAt(index.row()))) return false;
    table_.Edit();
    const TFieldDef* field = table_.Def().FindDeclared(FieldAt(index.column()));
    const std::string text = value.toString().toStdString();
    // Text for non-text fields passes through NumberInputText before SetValue.
    table_.SetValue(FieldAt(index.column()), field && !field->IsText() ? NumberInputText(text) : text);
    table_.Post();
    return true;
  } catch (const EKvfError& e) {
    // Cancel drops the half-made edit, so the row keeps its old values.
    table_.Cancel();
    ShowError(e.what());
    return false;
  }
}

bool TTableModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && fetched_ < table_.ViewCount();
}

void TTableModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid()) return;
  // With a view of 600 rows and 512 fetched, more is 88, and rows 512 to 599 are inserted.
  const int more = std::min(kBatch, table_.ViewCount() - fetched_);
  if (more <= 0) return;
  beginInsertRows({}, fetched_, fetched_ + more - 1);
  fetched_ += more;
  endInsertRows();
}

void TTableModel::StandOn(int row) { table_.GotoBookmark(table_.BookmarkAt(row)); }

void TTableModel::OnTableChange(int kind, int row, const std::string& field) {
  switch (static_cast<TTableEvent>(kind)) {
    case TTableEvent::Scrolled:
      emit CurrentRowChanged(row);  // never asks the table back: it is in the middle of a move
      break;
    case TTableEvent::RowChanged:
    case TTableEvent::FieldChanged:
      // Rows not yet fetched are not in the model, so no signal is sent for them. An empty field,
      // or a field that is not a shown column, repaints the whole row.
      if (row >= 0 && row < fetched_) {
        int first = 0, last = columnCount() - 1;
        if (!field.empty())
          for (int c = 0; c < columnCount(); ++c)
            if (FieldAt(c) == field) first = last = c;
        emit dataChanged(index(row, first), index(row, last));
      }
      break;
    case TTableEvent::DataChanged:
      beginResetModel();
      // The reset keeps as many rows as were shown, at least one batch, capped to the new view:
      // 700 fetched and a view of 500 gives 500. An inactive table gives none.
      fetched_ = table_.Active() ? std::min(std::max(kBatch, fetched_), table_.ViewCount()) : 0;
      endResetModel();
      // The view shows the row the table stands on again (a reset forgets it).
      if (table_.Active() && !table_.ControlsDisabled()) emit CurrentRowChanged(table_.RecNo());
      break;
    case TTableEvent::StateChanged:
      break;
  }
}

}  // namespace kvf
