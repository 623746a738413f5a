/*
 * TTable is a cursor over one SQL table. Open checks the declared columns and builds the row
 * statements. The view is a list of rowids chosen by the filter and ordered by the current index
 * or primary key; EnsureView builds it lazily, and the position is curRowid_ plus pos_ within that
 * list. Reads load the current row into row_ or a kept row, and edits fill buffer_ between
 * Edit/Append and Post/Cancel. For catalog tables a read cache keeps views, searches, lookups and
 * rows, admitted through asked_ only on a second asking and dropped when the database generation
 * or read scope changes. Listeners hear each change, held while controls are disabled.
 */
#include "storage/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>

#include "storage/database.h"
#include "storage/filter.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/text_utils.h"

namespace kvf {
namespace {

// Counts bytes first, since a text's character count never exceeds its byte count; only a longer
// text is measured in code points and then cut after declared.size of them, e.g. a 60-character
// Note read through A50 keeps its first 50 characters.
void Truncate(const TFieldDef& declared, TFieldValue& value) {
  if (declared.IsText()) {
    if (auto* s = std::get_if<std::string>(&value)) {
      if (s->size() > static_cast<size_t>(declared.size) && Utf8Length(*s) > static_cast<size_t>(declared.size)) {
        size_t pos = 0;
        for (int i = 0; i < declared.size; ++i) NextCodePoint(*s, pos);
        s->resize(pos);
      }
    }
  }
}

TFieldValue Truncated(const TFieldDef& declared, TFieldValue value) {
  Truncate(declared, value);
  return value;
}

}  // namespace

TTable::TTable(std::string objectName, const TTableDef& def)
    : name_(std::move(objectName)), def_(def), translations_(def) {}

// Statements in locates_ and the translations belong to the old database, so they are dropped
// together with every cached view and row.
void TTable::SetDatabase(TDatabase* db) {
  if (Active()) Close();
  locates_.clear();
  ForgetTranslations();
  ForgetReadCache();
  db_ = db;
}

void TTable::ForgetTranslations() {
  translations_.Clear();  // with them the statements of their views
  where_ = nullptr;
}

// Says whether the cache may serve reads right now, clearing it first if it has gone stale.
bool TTable::UseReadCache() {
  if (!readCache_ || !db_) return false;
  if (db_->Generation() != cacheGeneration_) {  // the file changed since
    ForgetReadCache();
    cacheGeneration_ = db_->Generation();
  }
  if (!def_.editable) return true;
  // A table the user maintains keeps what it read only within one read
  // transaction: another program may change it between two.
  const uint64_t scope = db_->ReadScopeSerial();
  // Outside a read transaction an editable table caches nothing at all.
  if (scope == 0) return false;
  if (scope != cacheScope_) {
    ForgetReadCache();
    cacheScope_ = scope;
  }
  return true;
}

void TTable::ForgetReadCache() {
  cachedViews_.clear();
  cachedLocates_.clear();
  cachedLookups_.clear();
  cachedRows_.clear();
  spareRows_.clear();
  // current_ may point into cachedRows_, which was just cleared, so it goes back to row_.
  current_ = &row_;
  loadedRowid_ = -1;
}

// The key of cachedViews_: an empty text when no filter applies, so all unfiltered views share one
// entry.
const std::string& TTable::ViewFilter() const {
  static const std::string none;
  return filtered_ ? filter_ : none;
}

void TTable::Open() {
  if (Active()) return;
  if (!db_) {  // named by what it is for, never by its alias
    const std::string& a = def_.alias;
    const char* what = SameTextI(a, "KMDB_Catalog")    ? "Каталог фурнитуры не подключен"
                       : SameTextI(a, "KMDB_Registry") ? "Реестр заказов не подключен"
                       : SameTextI(a, "KMDB_Report")   ? "Список отчетов не подключен"
                                                       : "База данных не подключена";
    throw EKvfError(fmt::format("{} (таблица {})", what, def_.fileName));
  }
  if (!db_->TableExists(def_.sqlName))
    throw EKvfError(fmt::format("Таблица {} не найдена в {}", def_.fileName, db_->File().string()));
  const std::vector<std::string> columns = db_->TableColumns(def_.sqlName);
  auto has = [&](const std::string& name) {
    for (const std::string& c : columns)
      if (SameTextI(c, name)) return true;
    return false;
  };
  // Every declared field must exist as a column; stored-only fields that are missing are selected
  // as NULL instead.
  for (const TFieldDef& f : def_.declared)
    if (!has(f.name)) throw EKvfError(fmt::format("В таблице {} нет поля {}", def_.fileName, f.name));
  std::string stored, declared;
  declaredIndex_.clear();
  for (const TFieldDef& f : def_.stored) {
    if (!stored.empty()) stored += ", ";
    stored += has(f.name) ? QuoteIdent(f.name) : "NULL";
  }
  for (const TFieldDef& f : def_.declared) {
    if (!declared.empty()) declared += ", ";
    declared += QuoteIdent(f.name);
    // declaredIndex_[i] is the stored position of declared field i; LoadRow writes result column i
    // there.
    declaredIndex_.push_back(def_.StoredIndex(f.name));
  }
  // The full row serves Edit, which writes undeclared columns back unchanged, and ValueAt; the
  // declared row serves LoadRow.
  selectFullRow_ = "SELECT " + stored + " FROM " + QuoteIdent(def_.sqlName) + " WHERE rowid = ?";
  selectRow_ = "SELECT " + declared + " FROM " + QuoteIdent(def_.sqlName) + " WHERE rowid = ?";
  rowStatement_ = nullptr;
  ForgetReadCache();
  readCache_ = SameTextI(def_.alias, "KMDB_Catalog");
  state_ = TDataSetState::Browse;
  // The cursor is only marked to go to the first row; Settle does it on the next access, so
  // opening runs no query.
  ChangeView();
}

void TTable::Close() {
  state_ = TDataSetState::Inactive;
  rowStatement_ = nullptr;
  viewValid_ = false;
  pendingFirst_ = false;
  rowids_.clear();
  posOf_.clear();
  curRowid_ = -1;
  pos_ = -1;
  eof_ = bof_ = true;
  row_.clear();
  buffer_.clear();
  ForgetReadCache();
  cacheScope_ = 0;
}

void TTable::RequireActive() const {
  if (!Active()) throw EKvfError(fmt::format("{}: таблица {} не открыта", name_, def_.fileName));
}

void TTable::RequireEditable() const {
  RequireActive();
  if (!def_.editable) throw EKvfError(fmt::format("Таблица [{}] доступна только для чтения", def_.fileName));
}

// Built once and kept until SetIndexName clears it. With SysIndex on SysColor it gives "ORDER BY
// System COLLATE KVFNOCASE, ID COLLATE KVFNOCASE, rowid"; with FrnSet's key ID+Item+Key, Key is
// auto-increment, so there is no rowid; with no key and no index it is just "ORDER BY rowid".
std::string TTable::OrderBy() const {
  if (!orderBy_.empty()) return orderBy_;
  std::vector<std::string> fields = def_.primaryKey;
  bool ci = false;
  if (!indexName_.empty()) {
    const TIndexDef* ix = def_.FindIndex(indexName_);
    fields = ix->fields;
    ci = ix->caseInsensitive;
  }
  std::string order;
  bool numbered = false;  // an auto-increment key: no two rows tie, no rowid needed to part them
  for (const std::string& f : fields) {
    const TFieldDef* fd = def_.FindStored(f);
    order += QuoteIdent(f) + (ci && fd && fd->IsText() ? " COLLATE KVFNOCASE" : "") + ", ";
    numbered = numbered || (fd && fd->type == TFieldType::AutoInc);
  }
  // Without the rowid an index that leads with the key's fields gives the
  // order itself (the article pick's index), with no sorting.
  orderBy_ = " ORDER BY " + (numbered ? order.substr(0, order.size() - 2) : order + "rowid");
  return orderBy_;
}

const std::string& TTable::SelectRowids() const {
  if (selectRowids_.empty()) selectRowids_ = "SELECT rowid FROM " + QuoteIdent(def_.sqlName);
  return selectRowids_;
}

// Keeps a pointer into translations_ along with the serial and version it was made under, so Where
// can tell when it is stale.
void TTable::TakeWhere(const std::string& filter, uint64_t version) const {
  std::vector<TFieldValue> params;
  const TFilterSql& where = translations_.Translate(filter, params);  // nothing changes when it fails
  where_ = &where;
  whereParams_ = std::move(params);
  whereSerial_ = translations_.Serial();
  whereVersion_ = version;
}

// Translates again when translations were cleared (the serial moved) or the filter text changed
// (the version moved).
const TFilterSql* TTable::Where() const {
  if (!filtered_ || filter_.empty()) return nullptr;
  if (!where_ || whereSerial_ != translations_.Serial() || whereVersion_ != filterVersion_)
    TakeWhere(filter_, filterVersion_);
  return where_;
}

std::string TTable::ViewWhere(std::vector<TFieldValue>& params) const {
  const TFilterSql* where = Where();
  if (!where) return {};
  params.insert(params.end(), whereParams_.begin(), whereParams_.end());
  return " WHERE " + where->condition;
}

void TTable::EnsureView() {
  if (viewValid_) return;
  const bool cache = UseReadCache();
  if (cache) {
    const auto it = cachedViews_.find(ViewFilter());
    if (it != cachedViews_.end()) {
      rowids_ = it->second;
      posOf_.clear();
      viewValid_ = true;
      return;
    }
  }
  // a filter's query is made once for its shape and the current order
  const TFilterSql* where = Where();
  TStatement* statement = where ? where->statement : nullptr;
  if (!statement) {
    // The SELECT is cached on the TFilterSql, so each later view with the same filter shape reuses
    // it; a change of order clears the translations and with them these statements.
    statement = &db_->Cached(SelectRowids() + (where ? " WHERE " + where->condition : std::string()) + OrderBy());
    if (where) where->statement = statement;
  }
  TStatementUse s(*statement);
  if (where) s.BindAll(whereParams_);
  rowids_.clear();
  posOf_.clear();
  while (s.Step()) rowids_.push_back(s.ColumnInt(0));
  viewValid_ = true;
  // A view is kept only from the second time its filter is asked; at 4096 entries the whole map is
  // dropped.
  if (cache && asked_.Again(std::hash<std::string>()(ViewFilter()))) {
    if (cachedViews_.size() >= 4096) cachedViews_.clear();
    cachedViews_.emplace(ViewFilter(), rowids_);
  }
}

void TTable::Settle() {
  if (!pendingFirst_ || !Active()) return;
  pendingFirst_ = false;
  StandOnFirst();
}

// A view already built, or one the cache is worth building for, gives row 0 directly; otherwise a
// single LIMIT 1 query finds the first row without reading the whole view.
void TTable::StandOnFirst() {
  if (viewValid_ || (UseReadCache() && ((filtered_ && !filter_.empty()) || cachedViews_.count(ViewFilter())))) {
    MoveTo(0);
  } else {
    const int64_t rowid = FirstRowid({}, {});
    StandOn(rowid, rowid < 0 ? -1 : 0);
  }
  bof_ = true;
}

void TTable::ChangeView() {
  InvalidateView();
  pendingFirst_ = true;
}

void TTable::InvalidateView() {
  viewRowid_ = -1;
  viewValid_ = false;
  rowids_.clear();
  posOf_.clear();
  pos_ = -1;
  loadedRowid_ = -1;
}

// The view's filter comes first and the extra condition is ANDed in parentheses; the parameters
// follow in the same order as their placeholders. Returns -1 when no row matches.
int64_t TTable::FirstRowid(const std::string& extraWhere, const std::vector<TFieldValue>& extraParams) {
  std::vector<TFieldValue> params;
  std::string where = ViewWhere(params);
  if (!extraWhere.empty()) {
    where = where.empty() ? " WHERE " + extraWhere : where + " AND (" + extraWhere + ")";
    params.insert(params.end(), extraParams.begin(), extraParams.end());
  }
  auto s = db_->Prepare(SelectRowids() + where + OrderBy() + " LIMIT 1");
  s.BindAll(params);
  return s.Step() ? s.ColumnInt(0) : -1;
}

// pos_ of -1 with a row set means the row is known but its place in the view is not, as after
// Position before the view was built.
void TTable::KnowPosition() {
  if (curRowid_ < 0) return;
  EnsureView();
  if (pos_ >= 0) return;
  const int found = PositionInView(curRowid_);
  if (found >= 0) {
    pos_ = found;
  } else {  // the row left the view
    MoveTo(0);
  }
}

// Small views are searched directly; larger ones build posOf_ once, and every change to rowids_
// clears it.
int TTable::PositionInView(int64_t rowid) {
  if (rowids_.size() <= 16) {  // the views of a calculation: a few rows
    const auto it = std::find(rowids_.begin(), rowids_.end(), rowid);
    return it == rowids_.end() ? -1 : static_cast<int>(it - rowids_.begin());
  }
  if (posOf_.empty()) {
    posOf_.reserve(rowids_.size());
    for (size_t i = 0; i < rowids_.size(); ++i) posOf_.emplace(rowids_[i], static_cast<int>(i));
  }
  const auto it = posOf_.find(rowid);
  return it == posOf_.end() ? -1 : it->second;
}

// With no view built the row is taken without checking that it belongs to the view; GotoBookmark
// checks that before it calls this.
bool TTable::Position(int64_t rowid) {
  if (rowid < 0) return false;
  if (viewValid_) {
    const int found = PositionInView(rowid);
    if (found < 0) return false;
    StandOn(rowid, found);
    return true;
  }
  StandOn(rowid, -1);
  return true;
}

// A negative rowid means no current row, so both edges are set.
void TTable::StandOn(int64_t rowid, int pos) {
  pendingFirst_ = false;
  curRowid_ = rowid;
  pos_ = pos;
  eof_ = bof_ = rowid < 0;
  Notify(TTableEvent::Scrolled, pos);
}

// An empty view, or -1 as Last passes for one, leaves no current row.
void TTable::MoveTo(int pos) {
  EnsureView();
  if (rowids_.empty() || pos < 0) {
    StandOn(-1, -1);
    return;
  }
  StandOn(rowids_[static_cast<size_t>(pos)], pos);
}

void TTable::First() {
  RequireActive();
  if (state_ != TDataSetState::Browse) Cancel();
  StandOnFirst();
}

void TTable::Last() {
  RequireActive();
  if (state_ != TDataSetState::Browse) Cancel();
  EnsureView();
  MoveTo(static_cast<int>(rowids_.size()) - 1);
  // The cursor stays on the last row and is also at the end, so a following Next reports eof at
  // once.
  eof_ = true;
}

void TTable::Next() { Step(+1); }
void TTable::Prior() { Step(-1); }

// edge refers to eof_ or bof_ by reference. A move past either end leaves the row in place and
// sets only that flag, e.g. with 3 rows at position 2, Next aims at 3 and sets eof_; a move within
// range clears both through StandOn.
void TTable::Step(int delta) {
  RequireActive();
  if (state_ != TDataSetState::Browse) Cancel();
  Settle();
  bool& edge = delta > 0 ? eof_ : bof_;
  if (curRowid_ < 0) {
    edge = true;
    return;
  }
  KnowPosition();
  const int target = pos_ + delta;
  if (target >= 0 && target < static_cast<int>(rowids_.size())) {
    MoveTo(target);
  } else {
    edge = true;
  }
}

// -1 when there is no row; otherwise it may build the whole view to learn the position.
int TTable::RecNo() {
  Settle();
  if (curRowid_ < 0) return -1;
  KnowPosition();
  return pos_;
}

bool TTable::IsEmpty() {
  RequireActive();
  if (filtered_ && !filter_.empty() && UseReadCache()) EnsureView();  // kept for the count and the walk
  if (!viewValid_) return FirstRowid({}, {}) < 0;  // one row read, not the whole view
  Settle();
  return rowids_.empty();
}

int TTable::RecordCount() {
  RequireActive();
  EnsureView();
  Settle();
  return static_cast<int>(rowids_.size());
}

// Values fill the leading key fields only, e.g. two values for FrnSet's ID+Item+Key search on ID
// and Item; more values than key fields is an error.
bool TTable::FindKey(const std::vector<TFieldValue>& key) {
  if (def_.primaryKey.empty()) throw EKvfError(fmt::format("У таблицы [{}] нет первичного ключа", def_.fileName));
  if (key.size() > def_.primaryKey.size()) throw EKvfError(fmt::format("Лишние значения ключа таблицы [{}]", def_.fileName));
  return Locate({def_.primaryKey.begin(), def_.primaryKey.begin() + static_cast<long>(key.size())}, key);
}

bool TTable::Locate(const std::vector<std::string>& fields, const std::vector<TFieldValue>& values,
                    bool caseInsensitive, bool partial) {
  return Locate(fields, values, caseInsensitive, partial, false);
}

// uncached skips the cache branch; the cached branch calls back here with it set so the search
// itself runs once.
bool TTable::Locate(const std::vector<std::string>& fields, const std::vector<TFieldValue>& values,
                    bool caseInsensitive, bool partial, bool uncached) {
  RequireActive();
  if (state_ != TDataSetState::Browse) Cancel();
  if (fields.size() != values.size() || fields.empty())
    throw EKvfError(fmt::format("{}: неверный поиск по полям", name_));
  // The key is built in the locateKey_ buffer to reuse its room. It holds the view filter, the
  // flags and each field with its value, tagged 's' or 'n' so that the text "1" and the number 1
  // stay apart.
  if (!uncached && UseReadCache()) {  // the search below, once per view and values
    std::string& found = locateKey_;
    found = ViewFilter();
    found += caseInsensitive ? "\x1d" "i" : "\x1d";
    if (partial) found += 'p';
    for (size_t i = 0; i < fields.size(); ++i) {
      found += '\x1e';
      found += fields[i];
      found += '\x1f';
      if (const auto* text = std::get_if<std::string>(&values[i])) {
        found += 's';
        found += *text;
      } else {
        found += 'n';
        found += ValueAsString(values[i]);
      }
    }
    const auto cached = cachedLocates_.find(found);
    // A cached -1 means not found; a cached row must still pass Position, so it is checked against
    // the current view.
    if (cached != cachedLocates_.end()) return cached->second >= 0 && Position(cached->second);
    if (!asked_.Again(std::hash<std::string>()(found))) return Locate(fields, values, caseInsensitive, partial, true);
    if (cachedLocates_.size() >= 16384) cachedLocates_.clear();
    std::string key = found;  // the search below may use the buffer
    const bool hit = Locate(fields, values, caseInsensitive, partial, true);
    cachedLocates_.emplace(std::move(key), hit ? curRowid_ : -1);
    return hit;
  }
  // The common case, an exact search on the whole table, keeps its statement.
  const bool plain = (!filtered_ || filter_.empty()) && !caseInsensitive && !partial;
  std::string key;
  if (plain) {
    bool blanks = false;
    for (size_t i = 0; i < fields.size(); ++i) {
      key += fields[i];
      key += '\x1f';
      blanks = blanks || IsBlank(values[i]) || (std::holds_alternative<std::string>(values[i]) &&
                                                 std::get<std::string>(values[i]).empty());
    }
    // A search with blanks is never kept, because its blank fields become IS NULL tests with no
    // parameter and give a different statement.
    if (!blanks) {
      const auto it = locates_.find(key);
      if (it != locates_.end()) {
        TStatement& s = *it->second;
        s.Reset();
        for (size_t i = 0; i < values.size(); ++i) {
          const TFieldDef* f = def_.FindStored(fields[i]);
          // Values for text fields are bound as text, so a number 5 matches the stored text '5'.
          s.Bind(static_cast<int>(i + 1), f && f->IsText() ? TFieldValue(ValueAsString(values[i])) : values[i]);
        }
        if (!s.Step()) return false;
        const int64_t rowid = s.ColumnInt(0);
        s.Reset();
        return Position(rowid);
      }
    } else {
      key.clear();
    }
  }
  std::vector<TFieldValue> params;
  std::string cond;
  for (size_t i = 0; i < fields.size(); ++i) {
    const TFieldDef* f = def_.FindStored(fields[i]);
    if (!f) throw EKvfError(fmt::format("{}: поле '{}' не найдено", name_, fields[i]));
    const std::string column = QuoteIdent(f->name);
    const TFieldValue& v = values[i];
    if (!cond.empty()) cond += " AND ";
    // A blank value matches NULL or the empty text alike, ignoring the case and partial flags.
    if (IsBlank(v) || (f->IsText() && ValueAsString(v).empty())) {
      cond += fmt::format("({} IS NULL OR {} = '')", column, column);
    } else if (f->IsText() && (caseInsensitive || partial)) {
      const std::string lhs = caseInsensitive ? column + " COLLATE KVFNOCASE" : column;
      if (partial) {
        // Compares the first n characters, with n counted in code points, e.g. a search for "AB"
        // gives substr(col, 1, 2) = 'AB' and matches "AB12".
        cond += fmt::format("substr({}, 1, ?) = ?{}", column, caseInsensitive ? " COLLATE KVFNOCASE" : "");
        params.push_back(static_cast<int64_t>(Utf8Length(ValueAsString(v))));
        params.push_back(ValueAsString(v));
      } else {
        cond += lhs + " = ?";
        params.push_back(ValueAsString(v));
      }
    } else if (f->IsText()) {
      cond += column + " = ?";
      params.push_back(ValueAsString(v));
    } else {
      cond += column + " = ?";
      params.push_back(v);
    }
  }
  if (plain && !key.empty()) {
    // The kept statement has one ? per field in field order, which matches the binding loop used
    // when it is found again.
    locates_[key] = &db_->Cached(SelectRowids() + " WHERE " + cond + OrderBy() + " LIMIT 1");
  }
  const int64_t rowid = FirstRowid(cond, params);
  if (rowid < 0) return false;
  return Position(rowid);
}

// Stays on the current row if it is still in the view, otherwise goes back to the first row.
void TTable::Refresh() {
  RequireActive();
  const TBookmark keep = GetBookmark();
  ForgetReadCache();
  InvalidateView();
  if (keep < 0 || !GotoBookmark(keep)) ChangeView();
  Notify(TTableEvent::DataChanged);
}

void TTable::SetFilter(std::string filter) {
  if (filter == filter_) return;
  // The new filter is translated first, so a bad filter throws and leaves the old one in force;
  // the version bump then makes Where use it.
  if (Active() && filtered_ && !filter.empty()) TakeWhere(filter, filterVersion_ + 1);  // fail before changing anything
  filter_ = std::move(filter);
  ++filterVersion_;
  if (filtered_ && Active()) {
    ChangeView();
    Notify(TTableEvent::DataChanged);
  }
}

void TTable::SetFiltered(bool filtered) {
  if (filtered == filtered_) return;
  if (Active() && filtered && !filter_.empty()) TakeWhere(filter_, filterVersion_);  // fail before changing anything
  filtered_ = filtered;
  if (Active()) {
    ChangeView();
    Notify(TTableEvent::DataChanged);
  }
}

void TTable::SetIndexName(std::string name) {
  if (!name.empty() && !def_.FindIndex(name))
    throw EKvfError(fmt::format("Индекс '{}' не найден в таблице [{}]", name, def_.fileName));
  // The name is stored as the index's own spelling, so a name differing only in case counts as no
  // change.
  if (const TIndexDef* ix = def_.FindIndex(name)) name = ix->name;
  if (name == indexName_) return;
  const TBookmark keep = Active() ? GetBookmark() : -1;
  indexName_ = std::move(name);
  orderBy_.clear();
  locates_.clear();
  // Every cache and statement built under the old order is dropped, then the same row is kept if
  // it can be placed.
  ForgetTranslations();  // their queries are in the old order
  cachedViews_.clear();
  cachedLocates_.clear();
  if (Active()) {
    InvalidateView();
    if (keep < 0 || !Position(keep)) ChangeView();
    Notify(TTableEvent::DataChanged);
  }
}

TBookmark TTable::GetBookmark() {
  if (!Active()) return -1;
  Settle();
  return curRowid_;
}

bool TTable::GotoBookmark(TBookmark bookmark) {
  RequireActive();
  if (bookmark < 0) return false;
  // Without a built view, the database is asked whether the row still passes the filter.
  if (!viewValid_) {  // is the row still in the view?
    std::vector<TFieldValue> params{bookmark};
    if (FirstRowid("rowid = ?", params) < 0) return false;
  }
  return Position(bookmark);
}

void TTable::DisableControls() { ++disableCount_; }

void TTable::EnableControls() {
  // Calls nest; only the last enable fires, and then a single DataChanged stands for everything
  // held meanwhile.
  if (disableCount_ > 0 && --disableCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    Notify(TTableEvent::DataChanged);
  }
}

std::vector<std::string> TTable::FieldNames() const {
  std::vector<std::string> names;
  for (const TFieldDef& f : def_.declared) names.push_back(f.name);
  for (const TLookupDef& l : def_.lookups) names.push_back(l.name);
  for (const TFieldDef& f : def_.calculated) names.push_back(f.name);
  return names;
}

bool TTable::HasField(std::string_view name) const {
  return def_.FindDeclared(name) || def_.FindLookup(name) || def_.FindCalculated(name);
}

// Returns the kept row for rowid. At 16384 rows every node moves to spareRows_, and each new row
// then reuses a node, keeping the room of its vector and strings.
std::vector<TFieldValue>& TTable::KeptRow(int64_t rowid) {
  // A calculation reads a few hundred rows; a scan of all starts again, the
  // rows' room used again for the next ones.
  if (cachedRows_.size() >= 16384) {
    spareRows_.reserve(cachedRows_.size());
    while (!cachedRows_.empty()) spareRows_.push_back(cachedRows_.extract(cachedRows_.begin()));
  }
  if (spareRows_.empty()) return cachedRows_[rowid];
  auto node = std::move(spareRows_.back());
  spareRows_.pop_back();
  node.key() = rowid;
  return cachedRows_.insert(std::move(node)).position->second;
}

void TTable::LoadRow() {
  const TBookmark rowid = GetBookmark();
  // Must run before the loadedRowid_ test: clearing a stale cache resets loadedRowid_ to -1 and
  // forces a reload.
  const bool cache = UseReadCache();  // may forget the loaded row
  if (rowid == loadedRowid_) return;
  if (cache && rowid >= 0) {
    const auto it = cachedRows_.find(rowid);
    if (it != cachedRows_.end()) {
      current_ = &it->second;
      loadedRowid_ = rowid;
      return;
    }
  }
  // a row read before is read straight into the row kept of it
  constexpr uint64_t kRowKeys = 0x726f7773ull << 32;  // row ids asked apart from the hashes of texts
  // The first read of a row goes into row_; only a second read makes a kept copy.
  std::vector<TFieldValue>* into =
      cache && rowid >= 0 && asked_.Again(static_cast<uint64_t>(rowid) ^ kRowKeys) ? &KeptRow(rowid) : &row_;
  current_ = into;
  loadedRowid_ = rowid;
  const auto blank = [&] { into->assign(def_.stored.size(), std::monostate{}); };
  if (rowid < 0) return blank();
  // Only the declared fields are written: a row read before keeps its other
  // fields blank, and its strings their room.
  if (into->size() != def_.stored.size()) blank();
  try {
    if (!rowStatement_) rowStatement_ = &db_->Cached(selectRow_);
    TStatementUse s(*rowStatement_);
    s.Bind(1, rowid);
    if (!s.Step()) return blank();
    for (size_t i = 0; i < declaredIndex_.size(); ++i) {
      TFieldValue& value = (*into)[static_cast<size_t>(declaredIndex_[i])];
      s.ReadColumn(static_cast<int>(i), value);
      Truncate(def_.declared[i], value);
    }
  } catch (...) {  // no half-read row is kept
    if (into != &row_) cachedRows_.erase(rowid);
    row_.assign(def_.stored.size(), std::monostate{});
    current_ = &row_;
    loadedRowid_ = -1;
    throw;
  }
}

// Reads all stored columns, with missing ones as NULL; a rowid that is gone gives a row of default
// values.
std::vector<TFieldValue> TTable::LoadFullRow(int64_t rowid) {
  std::vector<TFieldValue> row(def_.stored.size());
  auto s = db_->Prepare(selectFullRow_);
  s.Bind(1, rowid);
  if (s.Step())
    for (size_t i = 0; i < row.size(); ++i) row[i] = s.Column(static_cast<int>(i));
  return row;
}

int TTable::DeclaredField(std::string_view name) {
  // Callers name fields by literals: the place of the last name read at the
  // same address is tried first, its text compared to be sure.
  // (the address spread by Fibonacci hashing: literals lie close together)
  static_assert(std::tuple_size_v<decltype(nameMemo_)> == 256);
  // Each of the 256 slots remembers the field last found for one text address; the text is still
  // compared, because another name can lie at the same address. Returns -1 for a name that is not
  // declared.
  TNameMemo& memo = nameMemo_[(reinterpret_cast<uintptr_t>(name.data()) * 0x9E3779B97F4A7C15ull) >> 56];
  if (memo.text == name.data() && memo.field >= 0) {
    const std::string& known = def_.declared[static_cast<size_t>(memo.field)].name;
    if (known.size() == name.size() &&
        (std::memcmp(known.data(), name.data(), name.size()) == 0 || TNameEqual()(name, known)))
      return memo.field;
  }
  const auto it = def_.declaredIndex.find(name);
  const int field = it == def_.declaredIndex.end() ? -1 : it->second;
  memo = {name.data(), field};
  return field;
}

// Returns a reference: a browsed value stays valid until the row is reloaded, while edit-buffer,
// lookup and calculated values share readValue_ and last only until the next such read.
const TFieldValue& TTable::Read(std::string_view name) {
  RequireActive();
  if (const int field = DeclaredField(name); field >= 0) {
    const size_t index = static_cast<size_t>(declaredIndex_[static_cast<size_t>(field)]);
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)
      return readValue_ = Truncated(def_.declared[static_cast<size_t>(field)], buffer_[index]);
    LoadRow();
    return (*current_)[index];  // cut to the declared length when read
  }
  if (const TLookupDef* lookup = def_.FindLookup(name)) return readValue_ = ReadLookup(*lookup, Value(lookup->keyField));
  if (def_.FindCalculated(name)) return readValue_ = std::monostate{};
  throw EKvfError(fmt::format("{}: поле '{}' не найдено", name_, std::string(name)));
}

TBookmark TTable::BookmarkAt(int pos) {
  RequireActive();
  EnsureView();
  return pos >= 0 && pos < static_cast<int>(rowids_.size()) ? rowids_[static_cast<size_t>(pos)] : -1;
}

int TTable::ViewCount() {
  RequireActive();
  EnsureView();
  return static_cast<int>(rowids_.size());
}

// Reads any row of the view by its position without moving the cursor; the full row is kept in
// viewRow_, so reading several fields of one row costs one query.
TFieldValue TTable::ValueAt(int pos, std::string_view name) {
  RequireActive();
  EnsureView();
  if (pos < 0 || pos >= static_cast<int>(rowids_.size())) {
    if (!def_.FindDeclared(name) && !def_.FindLookup(name) && !def_.FindCalculated(name))
      throw EKvfError(fmt::format("{}: поле '{}' не найдено", name_, std::string(name)));
    return std::monostate{};
  }
  const int64_t rowid = rowids_[static_cast<size_t>(pos)];
  // The row being edited shows the values in the edit buffer, not what is stored.
  if (state_ == TDataSetState::Edit && rowid == editRowid_) return Value(name);
  if (rowid != viewRowid_) {
    viewRow_ = LoadFullRow(rowid);
    viewRowid_ = rowid;
  }
  if (const TFieldDef* declared = def_.FindDeclared(name))
    return Truncated(*declared, viewRow_[static_cast<size_t>(def_.StoredIndex(declared->name))]);
  if (const TLookupDef* lookup = def_.FindLookup(name)) {
    const TFieldDef* key = def_.FindDeclared(lookup->keyField);
    return key ? ReadLookup(*lookup, viewRow_[static_cast<size_t>(def_.StoredIndex(key->name))]) : TFieldValue{};
  }
  if (def_.FindCalculated(name)) return std::monostate{};
  throw EKvfError(fmt::format("{}: поле '{}' не найдено", name_, std::string(name)));
}

// A blank key gives blank. Otherwise it reads the first row by rowid whose key equals the value
// and cuts the result as text to the lookup size, e.g. CurrencyLookup A10 gives the Currency Name,
// at most 10 characters long.
TFieldValue TTable::ReadLookup(const TLookupDef& lookup, const TFieldValue& key) {
  if (IsBlank(key)) return std::monostate{};
  std::string cacheKey;
  const bool cache = UseReadCache();
  if (cache) {
    cacheKey = lookup.name + '\x1f' + ValueAsString(key);
    const auto it = cachedLookups_.find(cacheKey);
    if (it != cachedLookups_.end()) return it->second;
  }
  auto s = db_->Prepare("SELECT " + QuoteIdent(lookup.lookupResult) + " FROM " + QuoteIdent(lookup.lookupTable) +
                               " WHERE " + QuoteIdent(lookup.lookupKey) + " = ? ORDER BY rowid LIMIT 1");
  s.Bind(1, key);
  TFieldValue v = s.Step() ? s.Column(0) : TFieldValue{};
  TFieldDef asText{lookup.name, TFieldType::Alpha, lookup.size};
  TFieldValue result = Truncated(asText, v);
  if (cache) {
    if (cachedLookups_.size() >= 16384) cachedLookups_.clear();
    cachedLookups_.emplace(std::move(cacheKey), result);
  }
  return result;
}

void TTable::Append() {
  RequireEditable();
  if (state_ != TDataSetState::Browse) Cancel();
  // A new row starts with every stored field blank; editRowid_ of -1 marks that there is no row to
  // update.
  buffer_.assign(def_.stored.size(), std::monostate{});
  editRowid_ = -1;
  state_ = TDataSetState::Insert;
  Notify(TTableEvent::StateChanged);
}

// Same as Append: the SQL order, not the cursor, decides where the new row shows.
void TTable::Insert() { Append(); }

// With no current row this starts an insert; calling it again while already editing does nothing.
void TTable::Edit() {
  RequireEditable();
  if (state_ != TDataSetState::Browse) return;
  if (GetBookmark() < 0) {
    Append();
    return;
  }
  buffer_ = LoadFullRow(GetBookmark());  // undeclared columns are written back as they are
  editRowid_ = GetBookmark();
  state_ = TDataSetState::Edit;
  Notify(TTableEvent::StateChanged);
}

// An empty text becomes blank. Text is checked against the stored length and rejected when too
// long, unlike reads, which cut it. Text given to a numeric field is parsed, and integer kinds are
// range-checked, e.g. "40000" for a Short field throws.
void TTable::SetValue(std::string_view name, const TFieldValue& value) {
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
    throw EKvfError(fmt::format("{}: таблица не в режиме редактирования", name_));
  const TFieldDef* f = def_.FindDeclared(name);
  if (!f) throw EKvfError(fmt::format("{}: поле '{}' не найдено", name_, std::string(name)));
  const TFieldDef& stored = def_.stored[static_cast<size_t>(def_.StoredIndex(f->name))];
  TFieldValue v = value;
  if (const auto* s = std::get_if<std::string>(&v); s && s->empty()) v = std::monostate{};
  if (!IsBlank(v)) {
    if (stored.IsText()) {
      v = ValueAsString(v);
      const size_t len = Utf8Length(std::get<std::string>(v));
      if (len > static_cast<size_t>(stored.size))
        throw EKvfError(fmt::format("Значение поля '{}' длиннее {} символов", f->name, stored.size));
    } else if (const auto* s = std::get_if<std::string>(&v)) {
      double d = 0;
      if (!ParseRealText(*s, d))
        throw EKvfError(fmt::format("'{}' не является правильным значением поля '{}'", *s, f->name));
      // llround rounds halves away from zero, so "2.5" stores 3 in an integer field.
      v = stored.IsInteger() ? TFieldValue(static_cast<int64_t>(std::llround(d))) : TFieldValue(d);
    } else if (stored.IsInteger()) {
      v = ValueAsInteger(v);
    } else {
      v = ValueAsFloat(v);
    }
    if (stored.type == TFieldType::Short) {
      const int64_t i = ValueAsInteger(v);
      if (i < -32768 || i > 32767) throw EKvfError(fmt::format("Значение {} поля '{}' вне диапазона", i, f->name));
    } else if (stored.type == TFieldType::Long || stored.type == TFieldType::AutoInc) {
      const int64_t i = ValueAsInteger(v);
      if (i < INT32_MIN || i > INT32_MAX) throw EKvfError(fmt::format("Значение {} поля '{}' вне диапазона", i, f->name));
    }
  }
  buffer_[static_cast<size_t>(def_.StoredIndex(f->name))] = v;
  Notify(TTableEvent::FieldChanged, state_ == TDataSetState::Edit ? pos_ : -1, f->name);
}

// Does nothing outside Edit or Insert. The write and any auto-increment numbering run in one
// transaction, and afterwards the cursor goes to the written row, or to the first row if the
// filter now excludes it.
void TTable::Post() {
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return;
  RequireEditable();
  int64_t rowid = editRowid_;
  // Taken before the write so that it can be compared with the row's place after it.
  const int editedPos = state_ == TDataSetState::Edit ? RecNo() : -1;
  try {
    TDatabase::TTransaction tx(*db_);
    std::vector<TFieldValue> values = buffer_;
    for (size_t i = 0; i < def_.stored.size(); ++i) {
      if (def_.stored[i].type == TFieldType::AutoInc && IsBlank(values[i])) {
        // A blank auto-increment field gets one more than the largest present; in an empty table
        // COALESCE gives 0, so the value is 1.
        auto m = db_->Prepare("SELECT COALESCE(MAX(" + QuoteIdent(def_.stored[i].name) + "), 0) + 1 FROM " +
                                     QuoteIdent(def_.sqlName));
        m.Step();
        values[i] = m.ColumnInt(0);
      }
    }
    std::string sql;
    if (state_ == TDataSetState::Insert) {
      std::string names, marks;
      for (size_t i = 0; i < def_.stored.size(); ++i) {
        names += (i ? ", " : "") + QuoteIdent(def_.stored[i].name);
        marks += i ? ", ?" : "?";
      }
      sql = "INSERT INTO " + QuoteIdent(def_.sqlName) + " (" + names + ") VALUES (" + marks + ")";
    } else {
      std::string sets;
      for (size_t i = 0; i < def_.stored.size(); ++i) sets += (i ? ", " : "") + QuoteIdent(def_.stored[i].name) + " = ?";
      sql = "UPDATE " + QuoteIdent(def_.sqlName) + " SET " + sets + " WHERE rowid = ?";
      // The rowid is the last parameter and fills the WHERE rowid = ?.
      values.push_back(rowid);
    }
    auto s = db_->Prepare(sql);
    s.BindAll(values);
    s.Step();
    if (state_ == TDataSetState::Insert) rowid = db_->LastInsertRowid();
    tx.Commit();
  } catch (const EKvfError& e) {
    const std::string text = e.what();
    // A UNIQUE failure, such as from the table_PK index, becomes a key-violation message; any
    // other error is wrapped together with the database's text.
    if (text.find("UNIQUE") != std::string::npos)
      throw EKvfError(fmt::format("Нарушение ключа в таблице [{}]", def_.fileName));
    throw EKvfError(fmt::format("Ошибка записи в таблицу [{}]\r\n({})", def_.fileName, text));
  }
  state_ = TDataSetState::Browse;
  buffer_.clear();
  db_->Touch();
  ForgetReadCache();
  InvalidateView();
  if (!Position(rowid)) First();
  Notify(TTableEvent::StateChanged);
  if (editedPos >= 0 && GetBookmark() == rowid && RecNo() == editedPos)
    Notify(TTableEvent::RowChanged, editedPos);  // a grid repaints one row
  else
    Notify(TTableEvent::DataChanged);
}

void TTable::Cancel() {
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return;
  state_ = TDataSetState::Browse;
  buffer_.clear();
  Notify(TTableEvent::StateChanged);
}

void TTable::Delete() {
  RequireEditable();
  // An unsaved insert is only discarded; an edit in progress is cancelled before the delete.
  if (state_ == TDataSetState::Insert) {
    Cancel();
    return;
  }
  Cancel();
  const TBookmark rowid = GetBookmark();
  if (rowid < 0) throw EKvfError(fmt::format("Таблица [{}] пуста", def_.fileName));
  const int keepPos = RecNo();
  {
    TDatabase::TTransaction tx(*db_);
    auto s = db_->Prepare("DELETE FROM " + QuoteIdent(def_.sqlName) + " WHERE rowid = ?");
    s.Bind(1, rowid);
    s.Step();
    tx.Commit();
  }
  db_->Touch();
  ForgetReadCache();
  InvalidateView();
  EnsureView();
  // Keeps the same position where possible, e.g. deleting position 4 of 5 rows leaves 4 rows, and
  // min(4, 3) lands on the new last row.
  MoveTo(std::min(keepPos, static_cast<int>(rowids_.size()) - 1));
  Notify(TTableEvent::DataChanged);
}

int TTable::AddListener(TListener listener) {
  // Ids only grow and are never reused, so removing a listener cannot hit a later one.
  listeners_.emplace_back(nextListener_, std::make_shared<TListener>(std::move(listener)));
  return nextListener_++;
}

void TTable::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void TTable::Notify(TTableEvent event, int row, std::string field) {
  // Any data change drops the row ValueAt keeps, even when no one is listening.
  if (event == TTableEvent::DataChanged) viewRowid_ = -1;
  if (listeners_.empty()) return;
  if (ControlsDisabled()) {
    // While controls are disabled every kind of event is held as one pending DataChanged.
    pendingChange_ = true;
    return;
  }
  const TTableChange change{event, row, std::move(field)};
  // A copy of the list, each entry kept alive by its own reference: listeners may
  // change the list, and a listener removed meanwhile is skipped.
  const auto snapshot = listeners_;
  for (const auto& [id, listener] : snapshot) {
    const bool registered =
        std::any_of(listeners_.begin(), listeners_.end(), [id = id](const auto& l) { return l.first == id; });
    if (registered) (*listener)(change);
  }
}

}  // namespace kvf
