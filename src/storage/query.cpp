/*
 * Runs a query in which a table is written as ":ALIAS:file" in double quotes. TranslateLocalSql
 * rewrites each such reference to a quoted table name and collects the aliases in order of first
 * use. Open takes the first alias's connection as the main one and attaches the others under their
 * upper-cased alias names for this one statement. It then reads every row into memory and detaches
 * them again. Value reads the row at pos_ by column name.
 */
#include "storage/query.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include "storage/database.h"
#include "storage/schema.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/text_utils.h"

namespace kvf {

std::string TQuery::Text() const {
  std::string text;
  for (size_t i = 0; i < SQL.size(); ++i) text += (i ? "\r\n" : "") + SQL[i];
  return text;
}

std::string TranslateLocalSql(std::string_view sql, std::vector<std::string>& aliases) {
  std::string out;
  size_t i = 0;
  while (i < sql.size()) {
    // A reference needs both a closing quote and a second colon; otherwise the quote is copied as
    // it stands. For example, ":WORK:a.db" in quotes gives alias WORK and file a.db.
    if (sql[i] == '"' && i + 1 < sql.size() && sql[i + 1] == ':') {
      const size_t close = sql.find('"', i + 1);
      const std::string_view ref = sql.substr(i + 2, close == std::string_view::npos ? sql.npos : close - i - 2);
      const size_t colon = ref.find(':');
      if (close != std::string_view::npos && colon != std::string_view::npos) {
        const std::string alias(ref.substr(0, colon));
        const std::string file(ref.substr(colon + 1));
        bool known = false;
        for (const std::string& a : aliases) known = known || SameTextI(a, alias);
        if (!known) aliases.push_back(alias);
        const TTableDef* def = FindTableDef(file);
        const std::string table = def ? def->sqlName : SplitFileName(file, false, true, false);
        // Tables of the first alias stay unqualified because they are on the main connection; any
        // other alias is prefixed with the schema name that Open's ATTACH gives it.
        const bool first = SameTextI(aliases.front(), alias);
        out += first ? QuoteIdent(table) : QuoteIdent(AnsiUpperCase(alias)) + "." + QuoteIdent(table);
        i = close + 1;
        continue;
      }
    }
    out += sql[i++];
  }
  return out;
}

void TQuery::Open(const TAliasResolver& aliases) {
  Close();
  std::vector<std::string> used;
  const std::string sql = TranslateLocalSql(Text(), used);
  if (used.empty()) throw EKvfError("В запросе не указана таблица");
  auto find = [&](const std::string& alias) -> TDatabase* {
    const auto it = aliases.find(AnsiUpperCase(alias));
    if (it == aliases.end() || !it->second) throw EKvfError(fmt::format("Псевдоним {} не подключен", alias));
    return it->second;
  };
  TDatabase* db = find(used.front());
  std::vector<std::string> attached;
  // Declared after `attached`, so it is destroyed first and detaches on every exit: after the rows
  // are read, or when a bind, step or prepare throws.
  struct TDetach {
    TDatabase* db;
    std::vector<std::string>* names;
    ~TDetach() {
      for (const std::string& n : *names) {
        try {
          db->Exec("DETACH DATABASE " + QuoteIdent(n));
        } catch (...) {
          // a failed detach leaves an attachment that the next open replaces
        }
      }
    }
  } detach{db, &attached};
  for (size_t i = 1; i < used.size(); ++i) {
    const std::string schema = AnsiUpperCase(used[i]);
    auto a = db->Prepare("ATTACH DATABASE ? AS " + QuoteIdent(schema));
    a.Bind(1, find(used[i])->File().string());
    a.Step();
    attached.push_back(schema);
  }
  // Prepared directly rather than through the connection's cache, so it is finalized by hand on
  // every path below.
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db->Handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    const std::string message = SqliteReason(db->Handle());
    sqlite3_finalize(stmt);
    throw EKvfError(message);
  }
  TStatement s(db->Handle(), stmt);
  try {
    for (int c = 0; c < s.ColumnCount(); ++c) columns_.push_back(s.ColumnName(c));
    while (s.Step()) {
      std::vector<TFieldValue> row;
      for (int c = 0; c < s.ColumnCount(); ++c) row.push_back(s.Column(c));
      rows_.push_back(std::move(row));
    }
  } catch (...) {
    sqlite3_finalize(stmt);
    columns_.clear();
    rows_.clear();
    throw;
  }
  sqlite3_finalize(stmt);
  active_ = true;
  pos_ = 0;
}

void TQuery::Close() {
  active_ = false;
  columns_.clear();
  rows_.clear();
  pos_ = 0;
}

TFieldValue TQuery::Value(std::string_view field) const {
  for (size_t c = 0; c < columns_.size(); ++c) {
    // A known field gives an empty value at Eof instead of failing; an unknown field fails at any
    // position.
    if (SameTextI(columns_[c], field)) return Eof() ? TFieldValue{} : rows_[static_cast<size_t>(pos_)][c];
  }
  throw EKvfError(fmt::format("{}: поле '{}' не найдено", name_, std::string(field)));
}

}  // namespace kvf
