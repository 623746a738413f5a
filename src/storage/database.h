#pragma once
// One SQLite database: the tables of one alias folder. Statements are prepared
// once and cached by their text, and lent for one use at a time: a statement
// stepped and left standing on a row would hold the file's read lock for as
// long as the program runs, and keep every other program from writing.
// Every failure is an EKvfError with SQLite's text.
#include <filesystem>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kvf {

class TStatement {
 public:
  TStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  void Reset();  // clears bindings and rewinds
  void Bind(int index, const TFieldValue& value);  // 1-based
  void BindAll(const std::vector<TFieldValue>& values);
  bool Step();  // true while a row is there
  int ColumnCount() const;
  TFieldValue Column(int index) const;  // 0-based
  void ReadColumn(int index, TFieldValue& into) const;  // the same, into a value kept
  int64_t ColumnInt(int index) const;
  std::string ColumnName(int index) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// A cached statement lent for one use: when the use ends the statement is
// reset, and with it the read lock its last step took is released.
class TStatementUse {
 public:
  explicit TStatementUse(TStatement& s) : s_(&s) {}
  TStatementUse(TStatementUse&& other) noexcept : s_(other.s_) { other.s_ = nullptr; }
  TStatementUse(const TStatementUse&) = delete;
  TStatementUse& operator=(const TStatementUse&) = delete;
  ~TStatementUse() {
    if (s_) s_->Reset();
  }
  void Reset() { s_->Reset(); }  // for the next round of the same use
  void Bind(int index, const TFieldValue& value) { s_->Bind(index, value); }
  void BindAll(const std::vector<TFieldValue>& values) { s_->BindAll(values); }
  bool Step() { return s_->Step(); }
  int ColumnCount() const { return s_->ColumnCount(); }
  TFieldValue Column(int index) const { return s_->Column(index); }
  void ReadColumn(int index, TFieldValue& into) const { s_->ReadColumn(index, into); }
  int64_t ColumnInt(int index) const { return s_->ColumnInt(index); }
  std::string ColumnName(int index) const { return s_->ColumnName(index); }

 private:
  TStatement* s_;
};

class TDatabase {
 public:
  // Opens (or, with `create`, creates) the database file. Raises EKvfError.
  TDatabase(std::filesystem::path file, bool create, bool readOnly = false);
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  const std::filesystem::path& File() const { return file_; }
  sqlite3* Handle() const { return db_; }

  void Exec(std::string_view sql);
  // A cached prepared statement, reset and ready to bind, for one use.
  TStatementUse Prepare(const std::string& sql) { return TStatementUse(Cached(sql)); }
  // The cached statement itself, for a caller that keeps it and resets it
  // after every use.
  TStatement& Cached(const std::string& sql);
  bool TableExists(std::string_view name);
  std::vector<std::string> TableColumns(std::string_view name);
  int64_t LastInsertRowid() const;
  int Changes() const;  // rows changed by the last statement
  bool InTransaction() const;
  // The number of the read scope in force (see TReadScope), 0 outside one.
  uint64_t ReadScopeSerial() const { return readScope_; }
  // Changes whenever the file is seen changed: at the start of a read scope
  // (a commit of another connection, or rows this connection changed) and on
  // Touch. What was read under another generation must be read again. No two
  // connections of the program ever share a generation.
  uint64_t Generation() const { return generation_; }
  void Touch();

  // BEGIN ... COMMIT; the destructor of an uncommitted transaction rolls back.
  class TTransaction {
   public:
    explicit TTransaction(TDatabase& db);
    ~TTransaction();
    void Commit();

   private:
    TDatabase& db_;
    bool done_ = false;
  };

  // One read transaction around many statements (a calculation asks the
  // catalog hundreds of questions): the file's read lock is taken once and the
  // page cache is trusted throughout instead of being checked at every
  // statement. Nested scopes, and a scope inside a transaction, do nothing.
  // Writers of other programs wait for its end, so keep it short.
  class TReadScope {
   public:
    explicit TReadScope(TDatabase* db);
    ~TReadScope();
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

   private:
    TDatabase* db_ = nullptr;  // set while this scope owns the transaction
  };

 private:
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<TStatement>> cache_;
  std::vector<sqlite3_stmt*> owned_;
  uint64_t readScope_ = 0, lastReadScope_ = 0;
  uint64_t generation_;
  int64_t seenDataVersion_ = -1, seenChanges_ = -1;
  void CheckChanged();
};

// Double-quotes an identifier for SQL.
std::string QuoteIdent(std::string_view name);
// The reason of the connection's last failure in Russian (SQLite's English,
// where it adds anything, in brackets).
std::string SqliteReason(sqlite3* db);

}  // namespace kvf
