#pragma once
// The order registry as the technologists of a firm share it: the one
// authority on which order number belongs to which order file. Every read and
// write of the registry's rows goes through TRegistryStore; nothing else
// writes SQL into the registry database.
//
// The rules every store keeps:
// - numbers are unique without regard to letter case: Find and Put compare
//   "AB-1", "ab-1" and "Ab-1" as one number;
// - a write happens inside Write(), one transaction that waits for the other
//   writers (up to the store's busy timeout) before it starts, so that a check
//   made inside it ("is the number free?") still holds when its row is put;
// - no read outlives the call that made it: between calls the store holds no
//   lock, and another program may write at once;
// - every failure is an EKvfError whose message names the registry (Describe()).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"

namespace kvf {

class TDatabase;
class TDM;
class TkvfOrder;
struct TkvfConfig;

// One registry row.
struct TRegistryEntry {
  std::string no;
  TDateTime regDate = 0;
  std::string customer, phone, object, address;
  double cost = 0;  // the order's total with VAT, in its currency
  int currency = 0;
  std::string orderFile;  // the reference as stored: "%NAME.kfo370" for the orders folder
  std::string note;
};

// The orderings of the registry window: by number, date, customer, object.
// One line of the export log: a request file written, or an upload attempt.
struct TExportLogEntry {
  double time = 0;       // date and time
  std::string kind;      // "file" or "upload"
  std::string format;    // "tbm", "vorne", "xml"
  std::string document;  // the order or selection file
  int number = 0;        // request number
  std::string file;
  int64_t size = 0;
  std::string sha256;
  std::string server, remote;
  std::string result;    // "" for success, else the error text
};

enum class TRegistrySort { No, Date, Customer, Object };

class TRegistryStore {
 public:
  virtual ~TRegistryStore() = default;

  // "Реестр заказов (/srv/firm/Registry/kvfregistry.sqlite)": names the registry in messages.
  virtual std::string Describe() const = 0;

  // Runs `work` as one write transaction: committed when it returns, rolled
  // back when it throws (the exception goes on). Calls nest: an inner Write
  // joins the outer one. Raises EKvfError naming the registry when the
  // transaction cannot start (another writer held it past the busy timeout)
  // or cannot commit.
  virtual void Write(const std::function<void()>& work) = 0;

  // The row numbered `no`, ignoring letter case; nullopt when there is none.
  virtual std::optional<TRegistryEntry> Find(const std::string& no) = 0;
  // Replaces the row numbered `key` (ignoring case; "" or a number without a
  // row: none) with `entry`, or adds `entry`. Refuses (EKvfError, nothing
  // written) a value longer than its column and a number another row already
  // has. Only inside Write.
  virtual void Put(const std::string& key, const TRegistryEntry& entry) = 0;
  // The note of the row numbered `no` (which Put keeps as it is); false when
  // there is no such row. Refuses a note too long for its column. Only inside Write.
  virtual bool SetNote(const std::string& no, const std::string& note) = 0;
  // Removes the row numbered `no` (ignoring case); false when there was none. Only inside Write.
  virtual bool Remove(const std::string& no) = 0;
  // Removes every row; how many there were. Only inside Write.
  virtual int Clear() = 0;
  // Every row in the order asked for (ties by number).
  virtual std::vector<TRegistryEntry> List(TRegistrySort order) = 0;
  // Every row, in no particular order, handed over one at a time (the entry
  // is valid during the call only): the quick way to copy a whole registry.
  virtual void ForEach(const std::function<void(const TRegistryEntry&)>& each) = 0;

  // The export log, kept with the registry: a line appended in a write of its own.
  virtual void AppendExportLog(const TExportLogEntry& entry) = 0;
  // Newest first.
  virtual std::vector<TExportLogEntry> ReadExportLog() = 0;

  // A number that moves whenever the registry's rows change, by this program
  // or another (a notification of the server, a changed SQLite file); cheap
  // enough for every activation of a window and a timer.
  virtual uint64_t Generation() = 0;
  // A registry on a database server (true) or the SQLite file of a folder.
  virtual bool IsServer() const { return false; }
  // The numbers (as stored) of the rows written since the last call, by this
  // program or another: true and the numbers, or false when they are not
  // known (a reconnection, a registry cleared, too many) and every row may
  // have changed. The SQLite file tells none: false.
  virtual bool TakeChanges(std::vector<std::string>& numbers) {
    numbers.clear();
    return false;
  }
  // Fills an empty registry with `rows` and `log` in one transaction; refuses
  // (EKvfError, nothing written) a registry that has a row or a log line.
  virtual void Load(const std::vector<TRegistryEntry>& rows, const std::vector<TExportLogEntry>& log) = 0;
  virtual int64_t CountRows() = 0;
  virtual int64_t CountExportLog() = 0;
};

// The registry file of a SQLite connection (the data module's KMDB_Registry,
// which makes the registry's tables when it connects; the export log's table
// is made, when missing, inside the store's first write transaction).
std::unique_ptr<TRegistryStore> MakeSqliteRegistryStore(TDatabase& db);

// The registry in a PostgreSQL database named by a libpq connection URI
// ("postgresql://user@host:5432/db"; the password comes from ~/.pgpass or
// PGPASSWORD). Connects and makes the registry's tables when they are
// missing; raises EKvfError naming the registry when the server cannot be reached.
std::unique_ptr<TRegistryStore> MakePostgresRegistryStore(const std::string& uri);
// "postgresql://" or "postgres://".
bool IsRegistryServerUri(const std::string& uri);
// The address with any password replaced, as it may be shown and stored.
std::string RedactedRegistryUri(const std::string& uri);
bool RegistryUriHasPassword(const std::string& uri);
// What is wrong with a registry address a configuration is to keep (not a
// server address, a password in it); nullopt for a good one or "" (the file).
std::optional<std::string> RegistryUriProblem(const std::string& uri);
// The number as the registry compares it: upper-cased (Cyrillic too).
std::string NumberKey(const std::string& no);

// Connects the configuration's registry as the data module's KMDB_Registry:
// the SQLite file of RegistryDir, or, when RegistryUri names a server, the
// server's store with an in-memory copy of its rows behind T_OrderList (made
// now when `withView`, else by the first ReloadRegistryView). Raises EKvfError.
void ConnectRegistry(TDM& dm, const TkvfConfig& config, bool withView = true);
// The in-memory copy of a server's registry read anew (nothing for the SQLite
// file, which T_OrderList reads itself); `onlyIfStale`: only when the
// registry changed since the copy was made.
void ReloadRegistryView(bool onlyIfStale = false);

// The registry of the data module's KMDB_Registry connection; raises
// EKvfError ("Реестр заказов не подключен") when there is none.
TRegistryStore& CurrentRegistry();

// The column limits of the registry (No 30, Customer 40, Object 40,
// Address 80, Phone 40 characters): the first value of the order that is too
// long, as "Заказчик: не более 40 символов (введено 52)"; nullopt when all fit.
std::optional<std::string> RegistryLengthProblem(const TkvfOrder& order);
// The same for a row: the first of its text values that is too long.
std::optional<std::string> RegistryLengthProblem(const TRegistryEntry& entry);
// The same for one field by its registry column name ("Customer").
std::optional<std::string> RegistryLengthProblem(const std::string& column, const std::string& value);
// The limit of a text column of the registry (characters).
int RegistryColumnLimit(const std::string& column);

// The registry row of an order saved under `reference`.
TRegistryEntry RegistryEntryOf(const TkvfOrder& order, const std::string& reference);

}  // namespace kvf
