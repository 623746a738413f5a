/*
 * Implements the order registry on a SQLite connection and chooses, for the whole process, which
 * registry store is current. TSqliteRegistryStore puts every statement through Named, so errors
 * carry the registry's description. Write opens one IMMEDIATE transaction and sets depth_; the
 * mutating calls refuse to run unless depth_ is set, and nested Writes just run inside the outer
 * one. A function-local TRegistryState holds one of two things. It is either the file store, made
 * again when the data module's connection or file changes, or a server store paired with the data
 * module's in-memory copy, which ReloadRegistryView refreshes row by row or in full.
 * ConnectRegistry sets up the server side that CurrentRegistry and ReloadRegistryView then test
 * against. Length checks take column sizes from the table definition and count UTF-8 characters.
 */
#include "orders/registry_store.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <sqlite3.h>

#include "storage/database.h"
#include "catalog/dm.h"
#include "storage/schema.h"
#include "core/configuration.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "engine/order.h"

namespace kvf {
namespace {

// The column order here is the order EntryOfRow reads by position and the order every INSERT's ten
// placeholders are bound in; changing one means changing all of them.
constexpr const char* kColumns =
    "\"No\", \"RegDate\", \"Customer\", \"Phone\", \"Object\", \"Address\", \"Cost\", \"Currency\", \"OrderFile\", "
    "\"Note\"";

// The registry's text columns as the user knows them.
struct TColumnName {
  const char* column;
  const char* caption;
};
// Captions for the length messages; a column not listed here is reported by its own name.
constexpr TColumnName kCaptions[] = {{"No", "Номер заказа"}, {"Customer", "Заказчик"}, {"Object", "Объект"},
                                     {"Address", "Адрес"},    {"Phone", "Телефон"},    {"OrderFile", "Файл заказа"},
                                     {"Note", "Примечание"}};

constexpr const char* kCreateExportLog =
    "CREATE TABLE IF NOT EXISTS \"ExportLog\" (\"Time\" REAL, \"Kind\" TEXT, \"Format\" TEXT, \"Document\" TEXT, "
    "\"Number\" INTEGER, \"File\" TEXT, \"Size\" INTEGER, \"Sha256\" TEXT, \"Server\" TEXT, \"Remote\" TEXT, "
    "\"Result\" TEXT)";

// An empty string is bound as a default TFieldValue instead of empty text, the same choice the
// bulk reload makes with sqlite3_bind_null.
TFieldValue Text(const std::string& s) { return s.empty() ? TFieldValue{} : TFieldValue{s}; }

// Expects a statement that selected kColumns, so column 0 is No and column 9 is Note.
TRegistryEntry EntryOfRow(TStatementUse& s) {
  TRegistryEntry e;
  e.no = ValueAsString(s.Column(0));
  e.regDate = ValueAsFloat(s.Column(1));
  e.customer = ValueAsString(s.Column(2));
  e.phone = ValueAsString(s.Column(3));
  e.object = ValueAsString(s.Column(4));
  e.address = ValueAsString(s.Column(5));
  e.cost = ValueAsFloat(s.Column(6));
  e.currency = static_cast<int>(ValueAsInteger(s.Column(7)));
  e.orderFile = ValueAsString(s.Column(8));
  e.note = ValueAsString(s.Column(9));
  return e;
}

class TSqliteRegistryStore : public TRegistryStore {
 public:
  explicit TSqliteRegistryStore(TDatabase& db) : db_(db) {}

  std::string Describe() const override { return fmt::format("Реестр заказов ({})", db_.File().string()); }

  void Write(const std::function<void()>& work) override {
    if (depth_ > 0) {  // joins the transaction under way
      work();
      return;
    }
    // IMMEDIATE: the write lock is taken at the start, where SQLite waits for
    // other writers; a deferred transaction that reads first could not wait.
    Named([&] { db_.Exec("BEGIN IMMEDIATE"); });
    // depth_ is set only after BEGIN succeeded, so a failed BEGIN leaves the store outside a
    // transaction with nothing to roll back.
    depth_ = 1;
    try {
      // Checked once per store object, inside the first transaction, so the CREATE commits or
      // rolls back with the caller's work.
      if (!logChecked_) {  // the registry's own tables are made when it is connected
        Named([&] { db_.Exec(kCreateExportLog); });
        logChecked_ = true;
      }
      work();
      // Cleared before COMMIT, so a COMMIT that throws still leaves depth_ at 0 when the catch
      // below runs.
      depth_ = 0;
      Named([&] { db_.Exec("COMMIT"); });
      // Counted only after COMMIT returned; Generation adds this count because data_version
      // ignores this connection's own commits.
      ++ownCommits_;
    } catch (...) {
      depth_ = 0;
      // SQLite may already have rolled the transaction back on some errors, and a ROLLBACK outside
      // a transaction would fail.
      if (db_.InTransaction()) {
        try {
          db_.Exec("ROLLBACK");
        } catch (...) {  // the connection has left the transaction already
        }
      }
      throw;
    }
  }

  // An empty number is never looked up. ORDER BY rowid LIMIT 1 returns the oldest row when several
  // differ only by case under KVFNOCASE.
  std::optional<TRegistryEntry> Find(const std::string& no) override {
    if (no.empty()) return std::nullopt;
    return Named([&]() -> std::optional<TRegistryEntry> {
      auto s = db_.Prepare(std::string("SELECT ") + kColumns +
                           " FROM \"OrderLst\" WHERE \"No\" = ? COLLATE KVFNOCASE ORDER BY rowid LIMIT 1");
      s.Bind(1, no);
      if (!s.Step()) return std::nullopt;
      return EntryOfRow(s);
    });
  }

  void Put(const std::string& key, const TRegistryEntry& e) override {
    RequireWrite();
    if (e.no.empty()) throw EKvfError(Describe() + ": заказ не имеет номера");
    if (const auto problem = RegistryLengthProblem(e)) throw EKvfError(Describe() + ": " + *problem);
    Named([&] {
      // An empty key means insert. A key with no row also gives -1 and so also inserts.
      const int64_t keyRow = key.empty() ? -1 : RowOf(key);
      const int64_t numberRow = RowOf(e.no);
      // Example: key "ab-1" at rowid 5 and e.no "AB-1" also find row 5, so the row may be
      // renumbered to another case. If e.no is "AB-2" and that number sits at rowid 7, the call
      // throws and writes nothing.
      if (numberRow >= 0 && numberRow != keyRow)
        throw EKvfError(fmt::format("заказ с номером {} уже есть в реестре", e.no));
      // Nine values without the note: the UPDATE leaves Note as it was, and only the INSERT binds
      // the note as its tenth value.
      const std::vector<TFieldValue> values{Text(e.no),      e.regDate,     Text(e.customer),     Text(e.phone),
                                            Text(e.object),  Text(e.address), e.cost, int64_t{e.currency},
                                            Text(e.orderFile)};
      if (keyRow >= 0) {
        auto s = db_.Prepare(
            "UPDATE \"OrderLst\" SET \"No\" = ?, \"RegDate\" = ?, \"Customer\" = ?, \"Phone\" = ?, \"Object\" = ?, "
            "\"Address\" = ?, \"Cost\" = ?, \"Currency\" = ?, \"OrderFile\" = ? WHERE rowid = ?");
        s.BindAll(values);
        // The rowid fills placeholder 10, after the nine values.
        s.Bind(static_cast<int>(values.size()) + 1, keyRow);
        s.Step();
      } else {
        auto s = db_.Prepare(std::string("INSERT INTO \"OrderLst\" (") + kColumns +
                             ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.BindAll(values);
        s.Bind(static_cast<int>(values.size()) + 1, Text(e.note));
        s.Step();
      }
    });
  }

  bool SetNote(const std::string& no, const std::string& note) override {
    RequireWrite();
    // Checked before the row is looked up, so a note that is too long throws even when no row has
    // that number.
    if (const auto problem = RegistryLengthProblem("Note", note)) throw EKvfError(Describe() + ": " + *problem);
    return Named([&] {
      const int64_t row = RowOf(no);
      if (row < 0) return false;
      auto s = db_.Prepare("UPDATE \"OrderLst\" SET \"Note\" = ? WHERE rowid = ?");
      s.Bind(1, Text(note));
      s.Bind(2, row);
      s.Step();
      return true;
    });
  }

  bool Remove(const std::string& no) override {
    RequireWrite();
    return Named([&] {
      const int64_t row = RowOf(no);
      if (row < 0) return false;
      auto s = db_.Prepare("DELETE FROM \"OrderLst\" WHERE rowid = ?");
      s.Bind(1, row);
      s.Step();
      return true;
    });
  }

  int Clear() override {
    RequireWrite();
    return Named([&] {
      auto s = db_.Prepare("DELETE FROM \"OrderLst\"");
      s.Step();
      // The number of rows the DELETE removed, as SQLite's change count reports it.
      return db_.Changes();
    });
  }

  std::vector<TRegistryEntry> List(TRegistrySort order) override {
    // Indexed by the enumerator's value, so this array must follow the order No, Date, Customer,
    // Object of TRegistrySort. The trailing rowid makes ties on the number follow insertion order.
    static const char* const orderBy[] = {"\"No\"", "\"RegDate\", \"No\"", "\"Customer\", \"No\"",
                                          "\"Object\", \"No\""};
    return Named([&] {
      std::vector<TRegistryEntry> rows;
      auto s = db_.Prepare(std::string("SELECT ") + kColumns + " FROM \"OrderLst\" ORDER BY " +
                           orderBy[static_cast<int>(order)] + ", rowid");
      while (s.Step()) rows.push_back(EntryOfRow(s));
      return rows;
    });
  }

  void ForEach(const std::function<void(const TRegistryEntry&)>& each) override {
    Named([&] {
      // The statement stays open while `each` runs, and each entry is a temporary that lives only
      // for its call.
      auto s = db_.Prepare(std::string("SELECT ") + kColumns + " FROM \"OrderLst\"");
      while (s.Step()) each(EntryOfRow(s));
    });
  }

  void AppendExportLog(const TExportLogEntry& e) override {
    // Wrapped in Write so the call works alone or joined to an outer write such as Load. The Write
    // also creates ExportLog if it is missing.
    Write([&] {
      Named([&] {
        auto s = db_.Prepare(
            "INSERT INTO \"ExportLog\" (\"Time\", \"Kind\", \"Format\", \"Document\", \"Number\", \"File\", "
            "\"Size\", \"Sha256\", \"Server\", \"Remote\", \"Result\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.BindAll({e.time, e.kind, e.format, e.document, int64_t{e.number}, e.file, e.size, e.sha256, e.server,
                   e.remote, e.result});
        s.Step();
      });
    });
  }

  std::vector<TExportLogEntry> ReadExportLog() override {
    return Named([&] {
      std::vector<TExportLogEntry> entries;
      // Reads run outside Write and do not create the table, so a registry that never logged an
      // export returns an empty list.
      if (!db_.TableExists("ExportLog")) return entries;
      auto s = db_.Prepare(
          "SELECT \"Time\", \"Kind\", \"Format\", \"Document\", \"Number\", \"File\", \"Size\", \"Sha256\", "
          "\"Server\", \"Remote\", \"Result\" FROM \"ExportLog\" ORDER BY \"Time\" DESC, rowid DESC");
      while (s.Step()) {
        TExportLogEntry e;
        e.time = ValueAsFloat(s.Column(0));
        e.kind = ValueAsString(s.Column(1));
        e.format = ValueAsString(s.Column(2));
        e.document = ValueAsString(s.Column(3));
        e.number = static_cast<int>(ValueAsInteger(s.Column(4)));
        e.file = ValueAsString(s.Column(5));
        e.size = ValueAsInteger(s.Column(6));
        e.sha256 = ValueAsString(s.Column(7));
        e.server = ValueAsString(s.Column(8));
        e.remote = ValueAsString(s.Column(9));
        e.result = ValueAsString(s.Column(10));
        entries.push_back(std::move(e));
      }
      return entries;
    });
  }

  uint64_t Generation() override {
    // data_version moves when another connection commits to the file; this
    // connection's own commits are counted by Write.
    const int64_t version = Named([&] {
      auto s = db_.Prepare("PRAGMA data_version");
      return s.Step() ? s.ColumnInt(0) : int64_t{0};
    });
    // Example: data_version 3 plus 2 own commits gives 5. Either kind of change raises the sum.
    return static_cast<uint64_t>(version) + ownCommits_;
  }

  void Load(const std::vector<TRegistryEntry>& rows, const std::vector<TExportLogEntry>& log) override {
    Write([&] {
      // Counted inside the same transaction that fills the registry, so the emptiness check still
      // holds when the rows go in.
      const int64_t had = CountRows(), hadLog = CountExportLog();
      if (had > 0 || hadLog > 0)
        throw EKvfError(fmt::format("{}: реестр уже не пуст (заказов: {}, строк журнала выгрузки: {})", Describe(),
                                    had, hadLog));
      // Put and AppendExportLog join this Write, so RequireWrite passes. A duplicate number among
      // `rows` throws and rolls back the whole load.
      for (const TRegistryEntry& e : rows) Put({}, e);
      for (const TExportLogEntry& e : log) AppendExportLog(e);
    });
  }

  int64_t CountRows() override { return Count("OrderLst"); }
  // A missing ExportLog table counts as 0 instead of failing.
  int64_t CountExportLog() override { return db_.TableExists("ExportLog") ? Count("ExportLog") : 0; }

 private:
  // The table name is formatted into the SQL text; callers pass only the fixed names OrderLst and
  // ExportLog.
  int64_t Count(const char* table) {
    return Named([&] {
      auto s = db_.Prepare(fmt::format("SELECT count(*) FROM \"{}\"", table));
      return s.Step() ? s.ColumnInt(0) : int64_t{0};
    });
  }
  // The rowid of the first row numbered `no` ignoring case; -1 when there is none.
  int64_t RowOf(const std::string& no) {
    // Not wrapped in Named itself; every caller already runs inside Named.
    auto s = db_.Prepare("SELECT rowid FROM \"OrderLst\" WHERE \"No\" = ? COLLATE KVFNOCASE ORDER BY rowid LIMIT 1");
    s.Bind(1, no);
    return s.Step() ? s.ColumnInt(0) : -1;
  }
  void RequireWrite() const {
    if (depth_ == 0) throw EKvfError(Describe() + ": запись вне транзакции");
  }
  // Runs a step of the store; a database error comes out naming the registry.
  template <class F>
  auto Named(F&& f) -> decltype(f()) {
    try {
      return f();
    } catch (const EKvfError& e) {
      const std::string text = e.what();
      // Describe's text starts with this prefix, so an error already named by an inner Named, as
      // with Put inside Load, passes on unchanged instead of being prefixed twice.
      if (text.rfind("Реестр заказов (", 0) == 0) throw;
      throw EKvfError(fmt::format("{}: {}", Describe(), text));
    }
  }

  TDatabase& db_;
  // 0 outside Write and 1 inside; nested Writes never raise it above 1.
  int depth_ = 0;
  bool logChecked_ = false;
  uint64_t ownCommits_ = 0;
};

}  // namespace

std::unique_ptr<TRegistryStore> MakeSqliteRegistryStore(TDatabase& db) {
  return std::make_unique<TSqliteRegistryStore>(db);
}

namespace {

// The process's registry: the store of the SQLite file the data module has
// connected, or the store of a server with the data module's in-memory copy.
struct TRegistryState {
  // The connection the current file store was made for; CurrentRegistry compares it together with
  // fileName.
  TDatabase* fileDb = nullptr;
  std::string fileName;
  std::unique_ptr<TRegistryStore> file;
  TDatabase* viewDb = nullptr;  // the data module's copy of the server's rows
  // False until a full reload has filled the copy; only after that may a reload take just the
  // changed numbers.
  bool viewLoaded = false;
  uint64_t viewGeneration = 0;  // the server's generation the copy shows
  std::string uri;
  std::unique_ptr<TRegistryStore> server;
};

TRegistryState& State() {
  // One per process, built on first use and shared by the functions below.
  static TRegistryState state;
  return state;
}

}  // namespace

void ConnectRegistry(TDM& dm, const TkvfConfig& config, bool withView) {
  TRegistryState& state = State();
  if (config.RegistryUri.empty()) {
    // Clearing viewDb makes CurrentRegistry use the file store. Any server store is kept, but it
    // is no longer chosen.
    state.viewDb = nullptr;
    dm.ConnectDatabase("KMDB_Registry", config.RegistryDir);
    return;
  }
  if (!IsRegistryServerUri(config.RegistryUri))
    throw EKvfError(fmt::format("Реестр заказов ({}): адрес не поддерживается, ожидается postgresql://…",
                                RedactedRegistryUri(config.RegistryUri)));
  if (!state.server || state.uri != config.RegistryUri) {
    // The old server store is destroyed before the new one connects.
    state.server.reset();
    state.server = MakePostgresRegistryStore(config.RegistryUri);
    state.uri = config.RegistryUri;
  }
  dm.ConnectRegistryView();
  state.viewDb = dm.DB_Registry();
  // Forces the next reload to rebuild the copy in full.
  state.viewLoaded = false;
  if (withView) ReloadRegistryView();
}

void ReloadRegistryView(bool onlyIfStale) {
  TRegistryState& state = State();
  // Returns unless a server is configured and the data module still has the connection
  // ConnectRegistry recorded as the view.
  if (!state.server || !HasDM() || !state.viewDb || DM().DB_Registry() != state.viewDb) return;
  const uint64_t generation = state.server->Generation();
  if (onlyIfStale && state.viewLoaded && generation == state.viewGeneration) return;
  TDatabase& db = *state.viewDb;
  std::vector<std::string> numbers;
  // Called even when a full reload follows, so changes already covered by that reload are not
  // replayed next time.
  const bool known = state.server->TakeChanges(numbers);
  if (onlyIfStale && state.viewLoaded && known) {
    // Only the rows written since: each taken out of the copy and read anew
    // (gone when it was deleted or renumbered).
    TDatabase::TTransaction tx(db);
    for (const std::string& no : numbers) {
      {
        // A plain = with no collation, so it deletes only the copy's row whose number matches this
        // spelling exactly.
        auto remove = db.Prepare("DELETE FROM \"OrderLst\" WHERE \"No\" = ?");
        remove.Bind(1, no);
        remove.Step();
      }
      const auto row = state.server->Find(no);
      if (!row) continue;
      {
        // Example: "ab-1" was taken out above, but the server now stores "AB-1", which an earlier
        // number in this batch may already have copied in. Deleting row->no prevents a second row.
        auto remove = db.Prepare("DELETE FROM \"OrderLst\" WHERE \"No\" = ?");  // read in its other case already
        remove.Bind(1, row->no);
        remove.Step();
      }
      auto insert = db.Prepare(std::string("INSERT INTO \"OrderLst\" (") + kColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      insert.BindAll({Text(row->no), row->regDate, Text(row->customer), Text(row->phone), Text(row->object),
                      Text(row->address), row->cost, int64_t{row->currency}, Text(row->orderFile), Text(row->note)});
      insert.Step();
    }
    tx.Commit();
    state.viewGeneration = generation;
    return;
  }
  // The indexes are made again after the rows are in: quicker than keeping
  // them up row by row, for a firm's 100 000 orders.
  std::vector<std::string> indexes;
  {
    // Name and SQL are joined with a newline to be split again below. Automatic indexes have no
    // SQL and are left alone.
    auto q = db.Prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'OrderLst' AND sql IS NOT NULL");
    while (q.Step()) indexes.push_back(ValueAsString(q.Column(0)) + "\n" + ValueAsString(q.Column(1)));
  }
  TDatabase::TTransaction tx(db);
  for (const std::string& index : indexes) db.Exec("DROP INDEX " + QuoteIdent(index.substr(0, index.find('\n'))));
  db.Exec("DELETE FROM \"OrderLst\"");
  {
    // Bound straight from the server's rows: no copy kept of 100 000 rows.
    const std::string sql = std::string("INSERT INTO \"OrderLst\" (") + kColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
      throw EKvfError(fmt::format("Реестр заказов: {}", sqlite3_errmsg(db.Handle())));
    // Owns the raw statement, so sqlite3_finalize runs on every exit, including a throw from
    // ForEach.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> insert(raw, sqlite3_finalize);
    auto text = [&](int index, const std::string& value) {
      if (value.empty())
        sqlite3_bind_null(raw, index);
      else
        sqlite3_bind_text(raw, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    };
    state.server->ForEach([&](const TRegistryEntry& e) {
      text(1, e.no);
      sqlite3_bind_double(raw, 2, e.regDate);
      text(3, e.customer);
      text(4, e.phone);
      text(5, e.object);
      text(6, e.address);
      sqlite3_bind_double(raw, 7, e.cost);
      sqlite3_bind_int64(raw, 8, e.currency);
      text(9, e.orderFile);
      text(10, e.note);
      const int rc = sqlite3_step(raw);
      // Reset before the result is checked, so the statement can run again for the next row; all
      // ten values are bound anew each time.
      sqlite3_reset(raw);
      if (rc != SQLITE_DONE) throw EKvfError(fmt::format("Реестр заказов: {}", sqlite3_errmsg(db.Handle())));
    });
  }
  // Recreates each index from the SQL text after the newline, inside the same transaction.
  for (const std::string& index : indexes) db.Exec(index.substr(index.find('\n') + 1));
  tx.Commit();
  state.viewLoaded = true;
  // The generation was read before ForEach, so a change made on the server during the read leaves
  // this value behind and the next stale check reloads.
  state.viewGeneration = generation;  // a change while reading shows as a newer generation
}

TRegistryStore& CurrentRegistry() {
  TRegistryState& state = State();
  TDatabase* db = HasDM() ? DM().DB_Registry() : nullptr;
  if (!db) throw EKvfError("Реестр заказов не подключен");
  // While the data module's connection is the server's copy, every call goes to the server store.
  if (state.server && db == state.viewDb) return *state.server;
  // A different connection object or file path gets a new store, whose transaction depth and own
  // commit count start from zero.
  if (!state.file || db != state.fileDb || db->File().string() != state.fileName) {
    state.file = MakeSqliteRegistryStore(*db);
    state.fileDb = db;
    state.fileName = db->File().string();
  }
  return *state.file;
}

int RegistryColumnLimit(const std::string& column) {
  // Asked for every value of every row a registry is copied with: looked up once.
  static const std::map<std::string, int, std::less<>> limits = [] {
    std::map<std::string, int, std::less<>> m;
    for (const TFieldDef& f : TableDef("OrderLst.DB").stored)
      if (f.IsText()) m[f.name] = f.size;
    return m;
  }();
  const auto it = limits.find(column);
  if (it != limits.end()) return it->second;
  // Falls back to the table definition's own lookup; a column that is unknown or not text gives 0,
  // meaning no limit.
  const TFieldDef* f = TableDef("OrderLst.DB").FindStored(column);  // another spelling of the name
  return f && f->IsText() ? f->size : 0;
}

std::optional<std::string> RegistryLengthProblem(const std::string& column, const std::string& value) {
  const int limit = RegistryColumnLimit(column);
  // A UTF-8 string never has more characters than bytes, so a value within the limit in bytes
  // needs no counting. With a limit of 0 or less only the empty string passes here.
  if (value.size() <= static_cast<size_t>(std::max(limit, 0))) return std::nullopt;  // no more letters than bytes
  const size_t length = Utf8Length(value);
  // Example: with Customer at 40, a Cyrillic name of 30 letters takes 60 bytes and passes here. A
  // name of 52 letters yields "Заказчик: не более 40 символов (введено 52)".
  if (limit <= 0 || length <= static_cast<size_t>(limit)) return std::nullopt;
  const char* caption = column.c_str();
  for (const TColumnName& c : kCaptions)
    if (column == c.column) caption = c.caption;
  return fmt::format("{}: не более {} символов (введено {})", caption, limit, length);
}

std::optional<std::string> RegistryLengthProblem(const TRegistryEntry& e) {
  // The list order decides which problem is reported when several values are too long.
  for (const auto& [column, value] : {std::pair<const char*, const std::string*>{"No", &e.no},
                                      {"Customer", &e.customer},
                                      {"Object", &e.object},
                                      {"Address", &e.address},
                                      {"Phone", &e.phone},
                                      {"OrderFile", &e.orderFile},
                                      {"Note", &e.note}})
    if (auto problem = RegistryLengthProblem(column, *value)) return problem;
  return std::nullopt;
}

std::optional<std::string> RegistryLengthProblem(const TkvfOrder& order) {
  // Only the five order fields that go into the registry; the file reference and the note do not
  // come from the order.
  for (const auto& [column, value] : {std::pair<const char*, const std::string*>{"No", &order.FOrderNo},
                                      {"Customer", &order.FCustomer},
                                      {"Object", &order.FObjectName},
                                      {"Address", &order.FAddress},
                                      {"Phone", &order.FPhones}})
    if (auto problem = RegistryLengthProblem(column, *value)) return problem;
  return std::nullopt;
}

TRegistryEntry RegistryEntryOf(const TkvfOrder& order, const std::string& reference) {
  TRegistryEntry e;
  e.no = order.FOrderNo;
  e.regDate = order.FRegDate;
  e.customer = order.FCustomer;
  e.phone = order.FPhones;
  e.object = order.FObjectName;
  e.address = order.FAddress;
  // The total with VAT, converted to double, in the order's own currency. The note is left empty.
  e.cost = order.GetTotalWithNDS().ToDouble();
  e.currency = order.FCurrencyID;
  e.orderFile = reference;
  return e;
}

}  // namespace kvf
