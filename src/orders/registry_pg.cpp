// The registry on a PostgreSQL server, through libpq.
//
// The tables are the SQLite registry's, with two additions: "Id", which keeps
// the order of rows as they were added, and "NoKey", the number upper-cased by
// the program itself (the same rule as the SQLite file's KVFNOCASE), which a
// unique index keeps unique whatever the server's locale. A write transaction
// takes a transaction-level advisory lock for every number it looks at, so two
// savers of one number run one after the other while savers of different
// numbers do not wait for each other; the unique index stays as the last word.
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>

#include "core/cp1251.h"
#include "core/error.h"
#include "orders/registry_store.h"

namespace kvf {
namespace {

// A server that does not answer within this many seconds is reported.
constexpr const char* kConnectTimeout = "5";
// A lock (another technologist saving the same number) waited for this long at most.
constexpr const char* kLockTimeout = "5s";
// The channel a registry write notifies at its commit.
constexpr const char* kChannel = "kvf_registry";
// The advisory lock under which missing tables are made.
constexpr int64_t kSchemaLock = 0x4b5646524547;  // "KVFREG"
// More changed numbers than this since the last look: the copy is read whole.
constexpr size_t kMaxPending = 1000;

constexpr const char* kColumns =
    "\"No\", \"RegDate\", \"Customer\", \"Phone\", \"Object\", \"Address\", \"Cost\", \"Currency\", \"OrderFile\", "
    "\"Note\"";
constexpr const char* kLogColumns =
    "\"Time\", \"Kind\", \"Format\", \"Document\", \"Number\", \"File\", \"Size\", \"Sha256\", \"Server\", "
    "\"Remote\", \"Result\"";

struct TResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using TResult = std::unique_ptr<PGresult, TResultFree>;

// A parameter: text, or NULL.
struct TParam {
  bool null = false;
  std::string text;
  TParam() : null(true) {}
  TParam(std::string s) : text(std::move(s)) {}  // NOLINT: a text is a parameter
  TParam(const char* s) : text(s) {}              // NOLINT
};

TParam Num(double v) { return TParam(fmt::format("{}", v)); }  // shortest text that reads back exactly
TParam Num(int64_t v) { return TParam(std::to_string(v)); }
TParam OrNull(const std::string& s) { return s.empty() ? TParam() : TParam(s); }

double AsDouble(const PGresult* r, int row, int col) {
  if (PQgetisnull(r, row, col)) return 0;
  const char* s = PQgetvalue(r, row, col);
  double v = 0;
  std::from_chars(s, s + std::strlen(s), v);  // independent of the locale's decimal separator
  return v;
}
int64_t AsInt(const PGresult* r, int row, int col) {
  if (PQgetisnull(r, row, col)) return 0;
  const char* s = PQgetvalue(r, row, col);
  int64_t v = 0;
  std::from_chars(s, s + std::strlen(s), v);
  return v;
}
std::string AsText(const PGresult* r, int row, int col) {
  return PQgetisnull(r, row, col) ? std::string() : std::string(PQgetvalue(r, row, col), PQgetlength(r, row, col));
}

TRegistryEntry EntryOfRow(const PGresult* r, int row) {
  TRegistryEntry e;
  e.no = AsText(r, row, 0);
  e.regDate = AsDouble(r, row, 1);
  e.customer = AsText(r, row, 2);
  e.phone = AsText(r, row, 3);
  e.object = AsText(r, row, 4);
  e.address = AsText(r, row, 5);
  e.cost = AsDouble(r, row, 6);
  e.currency = static_cast<int>(AsInt(r, row, 7));
  e.orderFile = AsText(r, row, 8);
  e.note = AsText(r, row, 9);
  return e;
}

std::vector<TParam> RowParams(const TRegistryEntry& e) {
  return {e.no,        Num(e.regDate), OrNull(e.customer), OrNull(e.phone),        OrNull(e.object),
          OrNull(e.address), Num(e.cost),    Num(int64_t{e.currency}), OrNull(e.orderFile), OrNull(e.note),
          NumberKey(e.no)};
}

// libpq's messages end with a line break; several lines are one message here.
std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

class TPostgresRegistryStore : public TRegistryStore {
 public:
  explicit TPostgresRegistryStore(std::string uri) : uri_(std::move(uri)), shown_(RedactedRegistryUri(uri_)) {
    Connect();
  }
  ~TPostgresRegistryStore() override {
    if (conn_) PQfinish(conn_);
  }

  std::string Describe() const override { return fmt::format("Реестр заказов ({})", shown_); }

  void Write(const std::function<void()>& work) override {
    if (depth_ > 0) {
      work();
      return;
    }
    EnsureConnected();
    Exec("BEGIN");
    depth_ = 1;
    changed_ = false;
    txAll_ = false;
    txNumbers_.clear();
    try {
      work();
      if (changed_) Exec("SELECT pg_notify($1, $2)", {kChannel, Notice()});
      depth_ = 0;
      Exec("COMMIT");
      if (changed_) {
        ++generation_;
        Pend(txAll_, txNumbers_);
      }
      CountNotices();
    } catch (...) {
      depth_ = 0;
      if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
        TResult r(PQexec(conn_, "ROLLBACK"));
      }
      throw;
    }
  }

  std::optional<TRegistryEntry> Find(const std::string& no) override {
    if (no.empty()) return std::nullopt;
    EnsureConnected();
    LockNumbers({no});
    const TResult r = Exec(fmt::format("SELECT {} FROM \"OrderLst\" WHERE \"NoKey\" = $1 ORDER BY \"Id\" LIMIT 1{}",
                                       kColumns, depth_ > 0 ? " FOR UPDATE" : ""),
                           {NumberKey(no)});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return EntryOfRow(r.get(), 0);
  }

  void Put(const std::string& key, const TRegistryEntry& e) override {
    RequireWrite();
    if (e.no.empty()) throw EKvfError(Describe() + ": заказ не имеет номера");
    if (const auto problem = RegistryLengthProblem(e)) throw EKvfError(Describe() + ": " + *problem);
    LockNumbers({key, e.no});
    const auto [keyRow, keyNo] = key.empty() ? std::pair<int64_t, std::string>{-1, ""} : RowOf(key);
    const int64_t numberRow = RowOf(e.no).first;
    if (numberRow >= 0 && numberRow != keyRow)
      throw EKvfError(fmt::format("{}: заказ с номером {} уже есть в реестре", Describe(), e.no));
    std::vector<TParam> params = RowParams(e);
    if (keyRow >= 0) {
      params.pop_back();
      params.pop_back();  // the note stays as it is
      params.push_back(NumberKey(e.no));
      params.push_back(Num(keyRow));
      Exec("UPDATE \"OrderLst\" SET \"No\" = $1, \"RegDate\" = $2, \"Customer\" = $3, \"Phone\" = $4, "
           "\"Object\" = $5, \"Address\" = $6, \"Cost\" = $7, \"Currency\" = $8, \"OrderFile\" = $9, "
           "\"NoKey\" = $10 WHERE \"Id\" = $11",
           params);
      txNumbers_.push_back(keyNo);  // the row's number before, when it was renumbered
    } else {
      Exec(fmt::format("INSERT INTO \"OrderLst\" ({}, \"NoKey\") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
                       kColumns),
           params);
    }
    txNumbers_.push_back(e.no);
    changed_ = true;
  }

  bool SetNote(const std::string& no, const std::string& note) override {
    RequireWrite();
    if (const auto problem = RegistryLengthProblem("Note", note)) throw EKvfError(Describe() + ": " + *problem);
    LockNumbers({no});
    const TResult r = Exec("UPDATE \"OrderLst\" SET \"Note\" = $1 WHERE \"NoKey\" = $2 RETURNING \"No\"",
                           {OrNull(note), NumberKey(no)});
    return Changed(r.get());
  }

  bool Remove(const std::string& no) override {
    RequireWrite();
    LockNumbers({no});
    const TResult r = Exec("DELETE FROM \"OrderLst\" WHERE \"NoKey\" = $1 RETURNING \"No\"", {NumberKey(no)});
    return Changed(r.get());
  }

  int Clear() override {
    RequireWrite();
    const TResult r = Exec("DELETE FROM \"OrderLst\"");
    changed_ = true;
    txAll_ = true;
    return std::atoi(PQcmdTuples(r.get()));
  }

  std::vector<TRegistryEntry> List(TRegistrySort order) override {
    static const char* const orderBy[] = {"\"NoKey\", \"No\"", "\"RegDate\", \"NoKey\"", "\"Customer\", \"NoKey\"",
                                          "\"Object\", \"NoKey\""};
    EnsureConnected();
    const TResult r = Exec(fmt::format("SELECT {} FROM \"OrderLst\" ORDER BY {}, \"Id\"", kColumns,
                                       orderBy[static_cast<int>(order)]));
    std::vector<TRegistryEntry> rows;
    const int n = PQntuples(r.get());
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rows.push_back(EntryOfRow(r.get(), i));
    return rows;
  }

  void ForEach(const std::function<void(const TRegistryEntry&)>& each) override {
    EnsureConnected();
    const TResult r = Exec(fmt::format("SELECT {} FROM \"OrderLst\"", kColumns));
    TRegistryEntry e;
    for (int i = 0, n = PQntuples(r.get()); i < n; ++i) {
      e = EntryOfRow(r.get(), i);
      each(e);
    }
  }

  void AppendExportLog(const TExportLogEntry& e) override {
    Write([&] {
      Exec(fmt::format("INSERT INTO \"ExportLog\" ({}) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
                       kLogColumns),
           {Num(e.time), e.kind, e.format, e.document, Num(int64_t{e.number}), e.file, Num(e.size), e.sha256, e.server,
            e.remote, e.result});
    });
  }

  std::vector<TExportLogEntry> ReadExportLog() override {
    EnsureConnected();
    const TResult r =
        Exec(fmt::format("SELECT {} FROM \"ExportLog\" ORDER BY \"Time\" DESC, \"Id\" DESC", kLogColumns));
    std::vector<TExportLogEntry> entries;
    for (int i = 0, n = PQntuples(r.get()); i < n; ++i) {
      TExportLogEntry e;
      e.time = AsDouble(r.get(), i, 0);
      e.kind = AsText(r.get(), i, 1);
      e.format = AsText(r.get(), i, 2);
      e.document = AsText(r.get(), i, 3);
      e.number = static_cast<int>(AsInt(r.get(), i, 4));
      e.file = AsText(r.get(), i, 5);
      e.size = AsInt(r.get(), i, 6);
      e.sha256 = AsText(r.get(), i, 7);
      e.server = AsText(r.get(), i, 8);
      e.remote = AsText(r.get(), i, 9);
      e.result = AsText(r.get(), i, 10);
      entries.push_back(std::move(e));
    }
    return entries;
  }

  uint64_t Generation() override {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK && depth_ == 0) {
      PQconsumeInput(conn_);
      CountNotices();
    }
    return generation_;
  }

  bool IsServer() const override { return true; }

  bool TakeChanges(std::vector<std::string>& numbers) override {
    Generation();  // the notices that came meanwhile
    const bool known = !pendingAll_;
    numbers = std::move(pending_);
    pending_.clear();
    pendingAll_ = false;
    return known;
  }

  void Load(const std::vector<TRegistryEntry>& rows, const std::vector<TExportLogEntry>& log) override {
    Write([&] {
      Exec("LOCK TABLE \"OrderLst\", \"ExportLog\" IN EXCLUSIVE MODE");
      const int64_t had = Count("OrderLst"), hadLog = Count("ExportLog");
      if (had > 0 || hadLog > 0)
        throw EKvfError(fmt::format("{}: реестр на сервере уже не пуст (заказов: {}, строк журнала выгрузки: {})",
                                    Describe(), had, hadLog));
      std::vector<std::vector<TParam>> lines;
      lines.reserve(rows.size());
      for (const TRegistryEntry& e : rows) lines.push_back(RowParams(e));
      Copy(fmt::format("\"OrderLst\" ({}, \"NoKey\")", kColumns), lines);
      lines.clear();
      for (const TExportLogEntry& e : log)
        lines.push_back({Num(e.time), e.kind, e.format, e.document, Num(int64_t{e.number}), e.file, Num(e.size),
                         e.sha256, e.server, e.remote, e.result});
      Copy(fmt::format("\"ExportLog\" ({})", kLogColumns), lines);
      changed_ = true;
      txAll_ = true;
    });
  }

  int64_t CountRows() override {
    EnsureConnected();
    return Count("OrderLst");
  }
  int64_t CountExportLog() override {
    EnsureConnected();
    return Count("ExportLog");
  }

 private:
  void Connect() {
    // The program's defaults first: what the address names itself wins.
    const char* keys[] = {"connect_timeout", "application_name", "client_encoding", "dbname", nullptr};
    const char* values[] = {kConnectTimeout, "korvane", "UTF8", uri_.c_str(), nullptr};
    if (conn_) PQfinish(conn_);
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_) throw EKvfError(Describe() + ": нет памяти для соединения");
    if (PQstatus(conn_) != CONNECTION_OK)
      throw EKvfError(fmt::format("{}: не удается подключиться к серверу: {}", Describe(), Trimmed(PQerrorMessage(conn_))));
    Exec(fmt::format("SET lock_timeout = '{}'", kLockTimeout));
    Exec("SET client_min_messages = warning");
    Exec(fmt::format("LISTEN {}", kChannel));
    ++generation_;  // whatever happened while there was no connection went unheard
    pendingAll_ = true;
    MakeTables();
  }

  // Each notice of another program's write moves the generation (this
  // program's own come back too and are passed over: Write counted them).
  void CountNotices() {
    const int self = PQbackendPID(conn_);
    while (PGnotify* n = PQnotifies(conn_)) {
      const nlohmann::json notice = nlohmann::json::parse(n->extra ? n->extra : "", nullptr, false);
      PQfreemem(n);
      const bool readable = notice.is_object() && notice.contains("pid") && notice["pid"].is_number_integer();
      if (readable && notice["pid"].get<int>() == self) continue;
      ++generation_;
      if (readable && notice.contains("no") && notice["no"].is_array()) {
        std::vector<std::string> numbers;
        for (const auto& no : notice["no"])
          if (no.is_string()) numbers.push_back(no.get<std::string>());
        Pend(false, numbers);
      } else {
        Pend(true, {});
      }
    }
  }

  // A lost connection (a restarted server) is made again between transactions.
  void EnsureConnected() {
    if (depth_ > 0 || PQstatus(conn_) == CONNECTION_OK) return;
    Connect();
  }

  void MakeTables() {
    const TResult r = Exec("SELECT to_regclass('\"OrderLst\"') IS NOT NULL AND to_regclass('\"ExportLog\"') IS NOT NULL");
    if (AsText(r.get(), 0, 0) == "t") return;
    auto size = [](const char* column) { return std::max(1, RegistryColumnLimit(column)); };
    Write([&] {
      Exec("SELECT pg_advisory_xact_lock($1)", {Num(kSchemaLock)});  // several programs may make them at once
      Exec(fmt::format(
          "CREATE TABLE IF NOT EXISTS \"OrderLst\" (\"Id\" bigserial PRIMARY KEY, \"No\" varchar({}) NOT NULL, "
          "\"RegDate\" double precision, \"Customer\" varchar({}), \"Phone\" varchar({}), \"Object\" varchar({}), "
          "\"Address\" varchar({}), \"Cost\" double precision, \"Currency\" integer, \"OrderFile\" varchar({}), "
          "\"Note\" varchar({}), \"NoKey\" text NOT NULL)",
          size("No"), size("Customer"), size("Phone"), size("Object"), size("Address"), size("OrderFile"),
          size("Note")));
      Exec("CREATE UNIQUE INDEX IF NOT EXISTS \"OrderLst_NoKey\" ON \"OrderLst\" (\"NoKey\")");
      Exec("CREATE INDEX IF NOT EXISTS \"OrderLst_Date\" ON \"OrderLst\" (\"RegDate\", \"NoKey\")");
      Exec("CREATE INDEX IF NOT EXISTS \"OrderLst_CustName\" ON \"OrderLst\" (\"Customer\", \"NoKey\")");
      Exec("CREATE INDEX IF NOT EXISTS \"OrderLst_ObjName\" ON \"OrderLst\" (\"Object\", \"NoKey\")");
      Exec("CREATE TABLE IF NOT EXISTS \"ExportLog\" (\"Id\" bigserial PRIMARY KEY, \"Time\" double precision, "
           "\"Kind\" text, \"Format\" text, \"Document\" text, \"Number\" integer, \"File\" text, \"Size\" bigint, "
           "\"Sha256\" text, \"Server\" text, \"Remote\" text, \"Result\" text)");
    });
  }

  // Waits (up to the lock timeout) for every other transaction that looks at one of the numbers.
  void LockNumbers(std::vector<std::string> numbers) {
    if (depth_ == 0) return;
    for (std::string& n : numbers) n = NumberKey(n);
    numbers.erase(std::remove(numbers.begin(), numbers.end(), std::string()), numbers.end());
    std::sort(numbers.begin(), numbers.end());  // one order for every program: no deadlock
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (const std::string& n : numbers) Exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {n});
  }

  // The id and the number as stored of the row numbered `no`; (-1, "") when there is none.
  std::pair<int64_t, std::string> RowOf(const std::string& no) {
    const TResult r = Exec("SELECT \"Id\", \"No\" FROM \"OrderLst\" WHERE \"NoKey\" = $1", {NumberKey(no)});
    if (PQntuples(r.get()) == 0) return {-1, ""};
    return {AsInt(r.get(), 0, 0), AsText(r.get(), 0, 1)};
  }

  // The rows a statement RETURNING "No" touched, noted for the notice.
  bool Changed(const PGresult* r) {
    const int n = PQntuples(r);
    for (int i = 0; i < n; ++i) txNumbers_.push_back(AsText(r, i, 0));
    changed_ = changed_ || n > 0;
    return n > 0;
  }

  // What a write tells the others: {"pid": 123, "no": ["A-1", ...]}, or
  // {"pid": 123, "all": true} when every row may have changed or the numbers
  // would not fit into a notice.
  std::string Notice() const {
    nlohmann::json notice{{"pid", PQbackendPID(conn_)}};
    if (txAll_) {
      notice["all"] = true;
    } else {
      notice["no"] = txNumbers_;
    }
    std::string text = notice.dump();
    if (text.size() > 7000) text = nlohmann::json{{"pid", PQbackendPID(conn_)}, {"all", true}}.dump();
    return text;
  }

  void Pend(bool all, const std::vector<std::string>& numbers) {
    if (all) pendingAll_ = true;
    for (const std::string& n : numbers)
      if (!n.empty()) pending_.push_back(n);
    if (pending_.size() > kMaxPending) pendingAll_ = true;
  }

  int64_t Count(const char* table) {
    const TResult r = Exec(fmt::format("SELECT count(*) FROM \"{}\"", table));
    return AsInt(r.get(), 0, 0);
  }

  void RequireWrite() const {
    if (depth_ == 0) throw EKvfError(Describe() + ": запись вне транзакции");
  }

  TResult Exec(const std::string& sql, const std::vector<TParam>& params = {}) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const TParam& p : params) values.push_back(p.null ? nullptr : p.text.c_str());
    TResult r(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
    // A server restarted since the last statement: outside a transaction the
    // statement is tried once more on a new connection.
    if (depth_ == 0 && !reconnecting_ && PQstatus(conn_) != CONNECTION_OK) {
      reconnecting_ = true;
      try {
        Connect();
      } catch (...) {
        reconnecting_ = false;
        throw;
      }
      reconnecting_ = false;
      return Exec(sql, params);
    }
    Fail(r.get());
  }

  [[noreturn]] void Fail(const PGresult* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    const std::string text = Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    if (code == "55P03")  // lock_not_available: the lock timeout ran out
      throw EKvfError(fmt::format("{}: реестр занят другой программой дольше {} с; повторите позже", Describe(),
                                  kLockTimeout[0] - '0'));
    if (code == "23505")  // unique_violation: the number was taken at the same moment
      throw EKvfError(fmt::format("{}: заказ с таким номером уже есть в реестре", Describe()));
    if (PQstatus(conn_) != CONNECTION_OK)
      throw EKvfError(fmt::format("{}: соединение с сервером потеряно: {}", Describe(), Trimmed(PQerrorMessage(conn_))));
    throw EKvfError(fmt::format("{}: {}", Describe(), text.empty() ? Trimmed(PQerrorMessage(conn_)) : text));
  }

  // COPY ... FROM STDIN in the text format: a registry of 100 000 rows in one go.
  void Copy(const std::string& target, const std::vector<std::vector<TParam>>& lines) {
    TResult start(PQexec(conn_, fmt::format("COPY {} FROM STDIN", target).c_str()));
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) Fail(start.get());
    std::string buffer;
    auto flush = [&] {
      if (!buffer.empty() && PQputCopyData(conn_, buffer.data(), static_cast<int>(buffer.size())) != 1)
        Fail(nullptr);
      buffer.clear();
    };
    for (const auto& line : lines) {
      for (size_t i = 0; i < line.size(); ++i) {
        if (i) buffer += '\t';
        if (line[i].null) {
          buffer += "\\N";
          continue;
        }
        for (char c : line[i].text) {
          switch (c) {
            case '\\': buffer += "\\\\"; break;
            case '\t': buffer += "\\t"; break;
            case '\n': buffer += "\\n"; break;
            case '\r': buffer += "\\r"; break;
            default: buffer += c;
          }
        }
      }
      buffer += '\n';
      if (buffer.size() > (1 << 20)) flush();
    }
    flush();
    if (PQputCopyEnd(conn_, nullptr) != 1) Fail(nullptr);
    TResult end(PQgetResult(conn_));
    while (TResult more{PQgetResult(conn_)}) {
    }
    if (!end || PQresultStatus(end.get()) != PGRES_COMMAND_OK) Fail(end.get());
  }

  std::string uri_, shown_;
  PGconn* conn_ = nullptr;
  int depth_ = 0;
  bool changed_ = false;
  bool reconnecting_ = false;
  uint64_t generation_ = 0;
  // The numbers of the write under way, and the ones written since the copy was last brought up to date.
  bool txAll_ = false;
  std::vector<std::string> txNumbers_;
  bool pendingAll_ = false;
  std::vector<std::string> pending_;
};

}  // namespace

std::string NumberKey(const std::string& no) { return AnsiUpperCase(no); }

std::string RedactedRegistryUri(const std::string& uri) {
  // "postgresql://user:secret@host/db" is shown as "postgresql://user@host/db".
  static const std::regex password(R"(^([a-zA-Z]+://[^:/@?]*):[^@/?]*@)");
  std::string shown = std::regex_replace(uri, password, "$1@");
  static const std::regex keyword(R"((password=)[^&\s]*)");
  return std::regex_replace(shown, keyword, "$1***");
}

bool RegistryUriHasPassword(const std::string& uri) { return RedactedRegistryUri(uri) != uri; }

bool IsRegistryServerUri(const std::string& uri) {
  return uri.rfind("postgresql://", 0) == 0 || uri.rfind("postgres://", 0) == 0;
}

std::optional<std::string> RegistryUriProblem(const std::string& uri) {
  if (uri.empty()) return std::nullopt;
  if (!IsRegistryServerUri(uri))
    return fmt::format("адрес реестра {} не поддерживается: ожидается postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА",
                       RedactedRegistryUri(uri));
  if (RegistryUriHasPassword(uri))
    return "пароль в адресе реестра не хранится: задайте его в ~/.pgpass или в переменной PGPASSWORD";
  return std::nullopt;
}

std::unique_ptr<TRegistryStore> MakePostgresRegistryStore(const std::string& uri) {
  return std::make_unique<TPostgresRegistryStore>(uri);
}

}  // namespace kvf
