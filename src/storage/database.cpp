/*
 * Wraps SQLite. TDatabase opens a connection carrying a case-insensitive collation, caches
 * prepared statements by their SQL text, and wraps BEGIN IMMEDIATE/COMMIT/ROLLBACK in TTransaction
 * and a plain BEGIN/COMMIT in TReadScope. Failures become EKvfError with a Russian reason from
 * Reason, which maps SQLite's primary code, prefers the system's text for I/O-like failures and
 * names a damaged database. A generation number from a process-wide counter changes on Touch and
 * whenever a read scope sees committed changes from any connection.
 */
#include "storage/database.h"

#include <atomic>

#include <fmt/format.h>
#include <optional>
#include <sqlite3.h>

#include <filesystem>

#include "storage/schema.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/file_io.h"

namespace kvf {
namespace {

// SQLite's English for a mistake in a statement, in Russian where the case is
// common ("no such table: main.OrderLst" -> "нет таблицы OrderLst"); the
// English follows in brackets otherwise.
std::string StatementMistake(const std::string& english) {
  // Returns what follows the prefix, minus a leading "main." schema name, or nullopt when the
  // message does not start with the prefix.
  auto after = [&](const char* prefix) -> std::optional<std::string> {
    const std::string p = prefix;
    if (english.rfind(p, 0) != 0) return std::nullopt;
    std::string rest = english.substr(p.size());
    if (rest.rfind("main.", 0) == 0) rest = rest.substr(5);
    return rest;
  };
  if (const auto table = after("no such table: ")) return fmt::format("нет таблицы {}", *table);
  if (const auto column = after("no such column: ")) return fmt::format("нет поля {}", *column);
  // Splits at the phrase, whose length is 21. "table Orders has no column named Sum" becomes "в
  // таблице Orders нет поля Sum".
  if (const auto rest = after("table ")) {
    const size_t named = rest->find(" has no column named ");
    if (named != std::string::npos)
      return fmt::format("в таблице {} нет поля {}", rest->substr(0, named), rest->substr(named + 21));
  }
  return fmt::format("ошибка в запросе к базе данных ({})", english);
}

// The database by what it is for and its file: "Реестр заказов (/srv/Registry/kvfregistry.sqlite)".
std::string DatabaseNamed(sqlite3* db, bool& feminine) {
  // A null or empty file name (a temporary or in-memory database) yields the bare generic name.
  const char* f = sqlite3_db_filename(db, "main");
  const std::string file = f ? f : "";
  const std::string name = std::filesystem::path(file).filename().string();
  const char* what = name == DatabaseFileOfAlias("KMDB_Catalog")    ? "Каталог фурнитуры"
                     : name == DatabaseFileOfAlias("KMDB_Registry") ? "Реестр заказов"
                     : name == DatabaseFileOfAlias("KMDB_Report")   ? "Список отчетов"
                                                                    : nullptr;
  // feminine is true only when no known file matched, which is when the feminine generic noun
  // "База данных" is used.
  feminine = what == nullptr;
  if (file.empty()) return "База данных";
  return fmt::format("{} ({})", what ? what : "База данных", file);
}

// SQLite's reason in Russian, in the words of the system where a system call
// failed; SQLite's own English only in brackets after it.
std::string Reason(sqlite3* db) {
  if (!db) return "нет соединения";
  // Masking the extended code gives the primary one, so SQLITE_IOERR_WRITE counts as SQLITE_IOERR.
  const int code = sqlite3_extended_errcode(db) & 0xff;
  const int sys = sqlite3_system_errno(db);
  // When SQLite recorded a system errno for an I/O, full-disk, cannot-open or read-only failure,
  // the system's own text wins.
  if (sys != 0 && (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN || code == SQLITE_READONLY))
    return SystemErrorText(sys);
  const std::string english = sqlite3_errmsg(db);
  switch (code) {
    case SQLITE_IOERR:
      // The extended code tells writes apart from reads.
      switch (sqlite3_extended_errcode(db)) {
        case SQLITE_IOERR_WRITE: return "ошибка записи на диск (нет места или превышен допустимый размер файла)";
        case SQLITE_IOERR_READ:
        case SQLITE_IOERR_SHORT_READ: return "ошибка чтения с диска";
        default: return "ошибка ввода-вывода";
      }
    case SQLITE_FULL: return "нет места на диске";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: {  // named: which of the program's databases must be restored
      bool feminine = false;
      const std::string named = DatabaseNamed(db, feminine);
      return fmt::format("{} {}{}", named, feminine ? "повреждена" : "поврежден",
                         code == SQLITE_NOTADB ? " (файл не является базой данных SQLite)" : "");
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "база данных занята другой программой";
    case SQLITE_READONLY: return "база данных доступна только для чтения";
    case SQLITE_CANTOPEN: return "файл базы данных не открывается";
    // SQLITE_ERROR is the generic result for a bad statement, so its English is translated where
    // the case is known.
    case SQLITE_ERROR: return StatementMistake(english);
    case SQLITE_CONSTRAINT: return fmt::format("нарушено ограничение базы данных ({})", english);
    case SQLITE_NOMEM: return "недостаточно памяти";
    case SQLITE_INTERRUPT: return "операция прервана";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "нет доступа к базе данных";
    case SQLITE_TOOBIG: return "слишком большое значение для базы данных";
    case SQLITE_RANGE:
    case SQLITE_MISMATCH: return fmt::format("неверный параметр запроса ({})", english);
    default: return fmt::format("ошибка базы данных ({})", english);
  }
}

// Prefixes the reason with what was being done, as "what: reason", and always throws.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw EKvfError(fmt::format("{}: {}", what, Reason(db)));
}

// Case-insensitive order of the Windows-1251 upper-cased bytes (indexes marked
// case-insensitive).
int CompareNoCase(void*, int n1, const void* s1, int n2, const void* s2) {
  // Both sides are upper-cased and then converted to Windows-1251. std::string::compare orders
  // char as unsigned, so Cyrillic bytes sort after ASCII.
  const std::string a = Utf8ToCp1251(AnsiUpperCase(std::string_view(static_cast<const char*>(s1), n1)));
  const std::string b = Utf8ToCp1251(AnsiUpperCase(std::string_view(static_cast<const char*>(s2), n2)));
  const int c = a.compare(b);
  // The sign is normalised to -1, 0 or 1.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

std::string SqliteReason(sqlite3* db) { return Reason(db); }

// Doubles embedded quotes, so a"b becomes "a""b".
std::string QuoteIdent(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Clearing the bindings after the reset makes a reused statement start with every parameter NULL.
void TStatement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void TStatement::Bind(int index, const TFieldValue& value) {
  int rc = SQLITE_OK;
  // The variant's alternatives are matched in turn, with string last. SQLITE_TRANSIENT makes
  // SQLite copy the text, so the value need not outlive the call.
  if (std::holds_alternative<std::monostate>(value)) rc = sqlite3_bind_null(stmt_, index);
  else if (const auto* i = std::get_if<int64_t>(&value)) rc = sqlite3_bind_int64(stmt_, index, *i);
  else if (const auto* d = std::get_if<double>(&value)) rc = sqlite3_bind_double(stmt_, index, *d);
  else {
    const std::string& s = std::get<std::string>(value);
    rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) Fail(db_, "Ошибка параметра запроса");
}

void TStatement::BindAll(const std::vector<TFieldValue>& values) {
  // SQLite parameters are 1-based, so values[0] binds to ?1.
  for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i + 1), values[i]);
}

bool TStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The reason is read before the reset, which leaves the statement ready to run again.
  const std::string message = Reason(db_);
  sqlite3_reset(stmt_);
  throw EKvfError(message);
}

int TStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

TFieldValue TStatement::Column(int index) const {
  TFieldValue value;
  ReadColumn(index, value);
  return value;
}

void TStatement::ReadColumn(int index, TFieldValue& into) const {
  sqlite3_value* value = sqlite3_column_value(stmt_, index);  // one look-up of the column for all below
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: into = static_cast<int64_t>(sqlite3_value_int64(value)); break;
    case SQLITE_FLOAT: into = sqlite3_value_double(value); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const auto size = static_cast<size_t>(sqlite3_value_bytes(value));
      // Reusing a string already in `into` keeps its buffer when the same value is read row after
      // row.
      if (auto* kept = std::get_if<std::string>(&into))
        kept->assign(text, size);
      else
        into.emplace<std::string>(text, size);
      break;
    }
    default:
      // A NULL column is assigned only when `into` holds something else.
      if (!std::holds_alternative<std::monostate>(into)) into = std::monostate{};
      break;
  }
}

// A NULL column reads as 0.
int64_t TStatement::ColumnInt(int index) const { return sqlite3_column_int64(stmt_, index); }

std::string TStatement::ColumnName(int index) const { return sqlite3_column_name(stmt_, index); }

namespace {
// The counter is shared by the whole process, so no two connections or touches ever get the same
// generation; it is atomic across threads.
uint64_t NextGeneration() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}
}  // namespace

TDatabase::TDatabase(std::filesystem::path file, bool create, bool readOnly)
    : file_(std::move(file)), generation_(NextGeneration()) {
  // SQLite's own count of its memory takes a lock at every allocation; the
  // program never asks for it
  static const bool configured = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
  (void)configured;
  // NOMUTEX: SQLite does not serialise this connection, so it must be used from one thread at a
  // time.
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (create ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // On failure SQLite may still return a handle, which must be closed. Only an out-of-memory
    // failure leaves it null.
    const std::string message = db_ ? Reason(db_) : "нет памяти";
    sqlite3_close(db_);
    db_ = nullptr;
    throw EKvfError(fmt::format("Не удается открыть базу данных {}: {}", file_.string(), message));
  }
  // Waits up to 5 seconds for another connection's lock before reporting busy.
  sqlite3_busy_timeout(db_, 5000);
  // up to 64 MB of pages kept (taken only as they are read): a large catalog's
  // keys stay in memory after the first reads instead of being read again
  sqlite3_exec(db_, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
  // Registers KVFNOCASE for the case-insensitive columns and indexes.
  sqlite3_create_collation(db_, "KVFNOCASE", SQLITE_UTF8, nullptr, CompareNoCase);
}

TDatabase::~TDatabase() {
  // The cached wrappers go first, then every statement prepared by Cached is finalized, so the
  // connection closes with none open.
  cache_.clear();
  for (sqlite3_stmt* s : owned_) sqlite3_finalize(s);
  sqlite3_close(db_);
}

void TDatabase::Exec(std::string_view sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const int code = sqlite3_errcode(db_);
    const std::string message =
        code == SQLITE_ERROR && error ? StatementMistake(error) : Reason(db_);  // an SQL mistake keeps its text
    sqlite3_free(error);
    throw EKvfError(message);
  }
}

// Every caller of the same SQL gets the same TStatement, reset and unbound on each call. One use
// must be finished before that SQL is asked for again.
TStatement& TDatabase::Cached(const std::string& sql) {
  const auto it = cache_.find(sql);
  if (it != cache_.end()) {
    it->second->Reset();
    return *it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  // A failed prepare finalizes whatever was returned and throws before anything is cached.
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    Fail(db_, "Ошибка SQL");
  }
  owned_.push_back(stmt);
  auto& entry = cache_[sql];
  entry = std::make_unique<TStatement>(db_, stmt);
  return *entry;
}

bool TDatabase::TableExists(std::string_view name) {
  // NOCASE matches the table name regardless of ASCII case.
  auto s = Prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
  s.Bind(1, std::string(name));
  return s.Step();
}

std::vector<std::string> TDatabase::TableColumns(std::string_view name) {
  std::vector<std::string> columns;
  auto s = Prepare("SELECT name FROM pragma_table_info(?)");
  s.Bind(1, std::string(name));
  while (s.Step()) columns.push_back(ValueAsString(s.Column(0)));
  return columns;
}

int64_t TDatabase::LastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

int TDatabase::Changes() const { return sqlite3_changes(db_); }

// With autocommit off, a transaction is open.
bool TDatabase::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

// IMMEDIATE takes the write lock at once, so a conflict shows here, after the busy timeout, rather
// than at the first write.
TDatabase::TTransaction::TTransaction(TDatabase& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

// Without Commit the transaction rolls back. Errors are swallowed because this destructor may run
// while an exception unwinds.
TDatabase::TTransaction::~TTransaction() {
  if (!done_) {
    try {
      db_.Exec("ROLLBACK");
    } catch (...) {
      // the connection is already out of the transaction
    }
  }
}

TDatabase::TReadScope::TReadScope(TDatabase* db) {
  // Nothing happens when there is no database or a transaction is already open, so nested scopes,
  // or scopes inside a TTransaction, are no-ops and their destructors skip.
  if (!db || db->InTransaction()) return;
  TStatementUse begin = db->Prepare("BEGIN");  // prepared once: a calculation opens many scopes
  begin.Step();
  db_ = db;
  db_->readScope_ = ++db_->lastReadScope_;
  // The change check runs inside the new read transaction.
  db_->CheckChanged();
}

void TDatabase::Touch() { generation_ = NextGeneration(); }

void TDatabase::CheckChanged() {
  TStatementUse version = Prepare("PRAGMA data_version");
  // data_version changes when another connection commits, and total_changes counts this
  // connection's own changes. A difference in either from the last seen value moves the
  // generation.
  const int64_t dataVersion = version.Step() ? version.ColumnInt(0) : 0;
  const int64_t changes = sqlite3_total_changes64(db_);
  if (dataVersion != seenDataVersion_ || changes != seenChanges_) Touch();
  seenDataVersion_ = dataVersion;
  seenChanges_ = changes;
}

TDatabase::TReadScope::~TReadScope() {
  if (!db_) return;
  db_->readScope_ = 0;
  // When the transaction has already ended, there is nothing to commit.
  if (!db_->InTransaction()) return;
  try {
    TStatementUse commit = db_->Prepare("COMMIT");
    commit.Step();
  } catch (...) {
    // a read transaction has nothing to keep: leave it without a word
    sqlite3_exec(db_->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

// done_ is set only after COMMIT succeeds. A failed COMMIT throws and leaves the destructor to
// roll back.
void TDatabase::TTransaction::Commit() {
  db_.Exec("COMMIT");
  done_ = true;
}

}  // namespace kvf
