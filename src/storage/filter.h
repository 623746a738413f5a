#pragma once
// The filter language of the table objects: field names, = <> < <= > >=,
// and, or, not, parentheses, single-quoted strings ('' for a quote) and numbers
// with "." as the decimal point. A field name may be written in double quotes.
// Strings compare case-sensitively; a blank field compares as "" or 0.
// Filters are translated to an SQL condition with bound values.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "storage/schema.h"
#include "storage/seen_once.h"
#include "storage/value.h"

namespace kvf {

struct TSqlCondition {
  std::string sql;                  // with ? placeholders
  std::vector<TFieldValue> params;  // in placeholder order
};

// Raises EKvfError naming the table and the field or the 1-based position.
TSqlCondition TranslateFilter(std::string_view filter, const TTableDef& table);

class TStatement;

// The SQL condition of a filter, and the statement a table made of it for its
// current order and connection (filled by the table).
struct TFilterSql {
  std::string condition;  // with ? placeholders
  mutable TStatement* statement = nullptr;
};

// The translations of one table's filters. A filter is known by its shape, the
// text with its constants taken out: a calculation asks the same questions with
// other sizes and elements, and each shape is translated once; the constants
// are bound anew each time. Where a comparison's SQL depends on its constant
// (whether a blank field passes it), each outcome gets its own translation.
class TFilterTranslations {
 public:
  explicit TFilterTranslations(const TTableDef& table);
  ~TFilterTranslations();
  TFilterTranslations(const TFilterTranslations&) = delete;
  TFilterTranslations& operator=(const TFilterTranslations&) = delete;
  // The condition of `filter`, its values appended to `params`; raises
  // EKvfError as TranslateFilter. The reference stays good until the serial
  // changes (Clear, or too many shapes).
  const TFilterSql& Translate(std::string_view filter, std::vector<TFieldValue>& params);
  void Clear();
  uint64_t Serial() const { return serial_; }

 private:
  const TFilterSql& TranslateByShape(std::string_view filter, std::vector<TFieldValue>& params);
  struct TShape;
  const TTableDef& table_;
  std::unordered_map<std::string, std::unique_ptr<TShape>> shapes_;
  // Texts asked before, word for word, with their translation and values:
  // most of a calculation's filters come again in every position.
  struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  struct TKnownText {
    const TFilterSql* sql;
    std::vector<TFieldValue> params;
  };
  std::unordered_map<std::string, TKnownText, TTextHash, std::equal_to<>> texts_;
  TSeenOnce asked_;  // texts are kept from their second asking
  uint64_t serial_ = 1;
  std::string shape_;  // buffers of one translation, kept for the next
  std::vector<TFieldValue> constants_;
  std::vector<char> outcomes_;
};

// A value as a string literal of the filter language: 'ab' for ab, 'O''Neil'
// for O'Neil. Every value a filter text compares with is written through this.
std::string QuotedFilterValue(std::string_view value);

}  // namespace kvf
