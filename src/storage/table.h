#pragma once
// TTable: a table object of the data module. It stands on one row of a view of
// its table: the rows that pass its filter (when filtered), in the order of its
// current index (the primary key, or the stored order for tables without one).
// Only declared, lookup and calculated fields can be read by name. Writes are
// allowed on the tables the user maintains and are transactional: a failed
// post leaves the table as it was.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "storage/filter.h"
#include "storage/schema.h"
#include "storage/seen_once.h"
#include "storage/value.h"

namespace kvf {

class TDatabase;
class TStatement;

enum class TDataSetState { Inactive, Browse, Edit, Insert };
// What a table tells its listeners (the bound controls, a grid model):
// Scrolled — the cursor stands on another row (`row`, its position in the view,
// -1 when there is none or it is not known); DataChanged — the view's rows may
// all have changed (filter, index, a posted or deleted row); StateChanged — the
// table went into or out of editing; FieldChanged — `field` of the edited row
// `row` took a new value; RowChanged — the posted row `row` has new values and
// kept its place in the view.
enum class TTableEvent { Scrolled, DataChanged, StateChanged, FieldChanged, RowChanged };
struct TTableChange {
  TTableEvent kind = TTableEvent::DataChanged;
  int row = -1;
  std::string field;
};
using TBookmark = int64_t;

class TTable {
 public:
  TTable(std::string objectName, const TTableDef& def);
  TTable(const TTable&) = delete;
  TTable& operator=(const TTable&) = delete;

  const std::string& Name() const { return name_; }  // "T_Catalog"
  const TTableDef& Def() const { return def_; }
  const std::string& TableName() const { return def_.fileName; }

  // The connection of the table's alias (not owned); set before Open.
  void SetDatabase(TDatabase* db);
  TDatabase* Database() const { return db_; }
  // Raises EKvfError when there is no connection, the table is missing or lacks
  // a declared field.
  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::Inactive; }
  TDataSetState State() const { return state_; }

  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() {
    Settle();
    return eof_;
  }
  bool Bof() {
    Settle();
    return bof_;
  }
  bool IsEmpty();
  int RecordCount();
  int RecNo();  // 0-based position in the view, -1 on none

  // Exact search on the primary key; stands on the row when found.
  bool FindKey(const std::vector<TFieldValue>& key);
  // The first row of the view (in its order) whose fields equal the values:
  // exact and case-sensitive unless told otherwise; `partial` matches a prefix.
  bool Locate(const std::vector<std::string>& fields, const std::vector<TFieldValue>& values,
              bool caseInsensitive = false, bool partial = false);

  // Reads the view anew (rows other programs changed), staying on the same row
  // where it is still in the view.
  void Refresh();
  void SetFilter(std::string filter);
  const std::string& Filter() const { return filter_; }
  void SetFiltered(bool filtered);
  bool Filtered() const { return filtered_; }
  // "" orders by the primary key; otherwise a secondary index of the table.
  void SetIndexName(std::string name);
  const std::string& IndexName() const { return indexName_; }

  TBookmark GetBookmark();
  bool GotoBookmark(TBookmark bookmark);  // false when the row is no longer in the view
  // While disabled (the calls nest), events are held back; the last
  // EnableControls sends one DataChanged in their place.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // Fields: declared stored fields, then lookup and calculated fields.
  std::vector<std::string> FieldNames() const;
  bool HasField(std::string_view name) const;
  // The value of the current row; blank when the view is empty. An undeclared
  // name raises EKvfError.
  TFieldValue Value(std::string_view name) { return Read(name); }
  // The same value without a copy: it stays valid until the next read, move
  // or change of the table.
  const TFieldValue& Read(std::string_view name);
  std::string AsString(std::string_view name) { return ValueAsString(Read(name)); }
  int64_t AsInteger(std::string_view name) { return ValueAsInteger(Read(name)); }
  double AsFloat(std::string_view name) { return ValueAsFloat(Read(name)); }
  TMoney AsMoney(std::string_view name) { return ValueAsMoney(Read(name)); }
  bool IsNull(std::string_view name) { return IsBlank(Read(name)); }

  // The rows of the current view by position, for a grid: neither moves the
  // cursor nor sends an event. ValueAt of a position outside the view is blank;
  // the edited row reads its edit buffer.
  int ViewCount();
  TFieldValue ValueAt(int pos, std::string_view name);
  TBookmark BookmarkAt(int pos);  // -1 outside the view
  // The tables the user maintains (rates, price groups, the registry) take edits.
  bool Editable() const { return def_.editable; }

  void Append();
  void Insert();
  void Edit();
  // Checks the value against the field's type and length; raises EKvfError.
  void SetValue(std::string_view name, const TFieldValue& value);
  void Post();
  void Cancel();
  void Delete();

  // A listener may add or remove listeners (itself too) while it is being told;
  // one removed is not called again, one added hears the next event.
  using TListener = std::function<void(const TTableChange&)>;
  int AddListener(TListener listener);
  void RemoveListener(int id);

 private:
  void RequireActive() const;
  // Stands on the first row when a filter or index change left that pending.
  void Settle();
  void ChangeView();  // the view is built again and the table goes to its first row
  void RequireEditable() const;
  void EnsureView();
  void InvalidateView();  // the view is built again when it is walked
  void KnowPosition();    // the position of the current row in the view
  void Step(int delta);   // Next (+1) or Prior (-1)
  void StandOnFirst();    // the first row, without building the whole view
  void MoveTo(int pos);
  void StandOn(int64_t rowid, int pos);
  bool Position(int64_t rowid);
  int PositionInView(int64_t rowid);
  int DeclaredField(std::string_view name);  // its place in Def().declared, -1 when not declared
  struct TNameMemo {
    const char* text = nullptr;
    int field = -1;
  };
  std::array<TNameMemo, 256> nameMemo_{};
  TFieldValue readValue_;  // what Read returns when the value is made, not stored  // -1 when the row is not in the view
  bool Locate(const std::vector<std::string>& fields, const std::vector<TFieldValue>& values, bool caseInsensitive,
              bool partial, bool uncached);
  // The first row of the view without building it (LIMIT 1).
  int64_t FirstRowid(const std::string& extraWhere, const std::vector<TFieldValue>& extraParams);
  void LoadRow();  // the declared fields of the current row
  std::vector<TFieldValue> LoadFullRow(int64_t rowid);
  std::string OrderBy() const;
  std::string ViewWhere(std::vector<TFieldValue>& params) const;
  const std::string& SelectRowids() const;
  TFieldValue ReadLookup(const TLookupDef& lookup, const TFieldValue& key);
  void Notify(TTableEvent event, int row = -1, std::string field = {});

  std::string name_;
  const TTableDef& def_;
  TDatabase* db_ = nullptr;
  TDataSetState state_ = TDataSetState::Inactive;
  // One row by rowid: every stored column (NULL for the ones the file lacks);
  // the declared ones only, what reading needs.
  std::string selectFullRow_, selectRow_;
  TStatement* rowStatement_ = nullptr;  // of selectRow_, made at the first read
  std::vector<int> declaredIndex_;  // their positions among the stored columns

  std::string filter_;
  bool filtered_ = false;
  std::string indexName_;

  bool viewValid_ = false;
  bool pendingFirst_ = false;
  // The filters' translations, and the current filter's: its SQL (good while
  // the translations' serial stays) and values.
  mutable TFilterTranslations translations_;
  mutable const TFilterSql* where_ = nullptr;
  mutable uint64_t whereSerial_ = 0, whereVersion_ = 0;
  mutable std::vector<TFieldValue> whereParams_;
  uint64_t filterVersion_ = 1;  // counts the changes of filter_
  // The current filter's translation; nullptr when the view is not filtered.
  // EKvfError for a filter in error.
  const TFilterSql* Where() const;
  void TakeWhere(const std::string& filter, uint64_t version) const;  // translated as the current one
  void ForgetTranslations();  // another connection or order
  const std::string& ViewFilter() const;  // the filter in force, "" for none
  // Statements of exact locates on the unfiltered table, by field list.
  std::unordered_map<std::string, TStatement*> locates_;
  mutable std::string orderBy_, selectRowids_;
  std::vector<int64_t> rowids_;
  std::unordered_map<int64_t, int> posOf_;
  int64_t curRowid_ = -1;  // the current row, -1 on none
  int pos_ = -1;           // its position in the view, -1 while not known
  bool eof_ = true, bof_ = true;

  int64_t loadedRowid_ = -1;
  std::vector<TFieldValue> row_;     // stored values of the current row
  const std::vector<TFieldValue>* current_ = &row_;  // row_, or the row kept in cachedRows_

  // The tables of the fittings catalog that the program only reads keep what
  // they have read while the file stays as it was (checked when a calculation
  // starts; the tables the user maintains keep it for one read transaction):
  // a calculation asks the same few hundred questions again and again. The views
  // of filters (each filter evaluated once, first row and count together),
  // exact locates and rows are kept from their second asking, lookups from
  // the first; Refresh, Close and another file forget them.
  bool readCache_ = false;   // a table of the catalog
  uint64_t cacheScope_ = 0;  // the read transaction an editable table's cache belongs to
  uint64_t cacheGeneration_ = 0;  // the database's generation the cache was read in
  bool UseReadCache();
  // views and locates by the filter in force (for the current order)
  std::unordered_map<std::string, std::vector<int64_t>> cachedViews_;
  std::unordered_map<std::string, int64_t> cachedLocates_;  // -1: not found
  std::unordered_map<int64_t, std::vector<TFieldValue>> cachedRows_;
  std::vector<decltype(cachedRows_)::node_type> spareRows_;  // rows dropped, their room kept
  std::vector<TFieldValue>& KeptRow(int64_t rowid);  // a new kept row (its old values, if any, to be overwritten)
  std::unordered_map<std::string, TFieldValue> cachedLookups_;
  void ForgetReadCache();
  std::string locateKey_;  // the key of the last cached locate, its buffer kept
  TSeenOnce asked_;  // views, locates and rows are kept from their second asking
  std::vector<TFieldValue> buffer_;  // edit or insert buffer
  int64_t editRowid_ = -1;

  int disableCount_ = 0;
  bool pendingChange_ = false;
  std::vector<std::pair<int, std::shared_ptr<TListener>>> listeners_;
  int64_t viewRowid_ = -1;             // the row ValueAt read last
  std::vector<TFieldValue> viewRow_;
  int nextListener_ = 1;
};

}  // namespace kvf
