#pragma once
// The text of a report object: plain text with [expressions], each optionally
// followed by an inline format after " #": [FCost #N0.00], [FDate #Ddd.mm.yyyy],
// [FIncluded #BДа;Нет]. Brackets nest, and a quoted string ('...' or "...")
// may hold brackets. Formats are the same on every machine: a decimal comma
// and a space between thousands, as Russian documents are printed.
#include <string>
#include <string_view>
#include <vector>

#include "core/expression.h"

namespace kvf {

struct TTextPiece {
  bool isExpression = false;
  std::string text;    // the plain text, or the expression without brackets and format
  std::string format;  // after " #", without it; empty: the value's plain form
  bool operator==(const TTextPiece&) const = default;
};

// An opening bracket without its closing one raises EKvfError naming its
// 1-based position in characters.
std::vector<TTextPiece> SplitObjectText(std::string_view text);

// N: a number pattern — digits after "." give the decimals, "," asks for
// thousands grouping ("N0", "N0.00", "N#,##0.00"). D: a date pattern of dd,
// mm, yyyy, yy, hh, nn, ss and other characters as they stand. B: the texts
// for true and false separated by ";". Without a format a number is written
// in its shortest form with the decimal comma and true/false as "1"/"0".
// A format letter that is not N, D or B raises EKvfError.
std::string FormatReportValue(const TExprValue& value, std::string_view format);

// The arguments inside a call's parentheses, split at the commas outside
// quotes and nested parentheses, each trimmed: "a, F(b, c), 'd,e'" gives
// "a", "F(b, c)", "'d,e'". An empty text gives no arguments.
std::vector<std::string> SplitArguments(std::string_view inside);

struct TAggregateCall {
  std::string function;    // SUM, COUNT, MIN or MAX
  std::string expression;  // empty for COUNT
  std::string dataBand;
  bool operator==(const TAggregateCall&) const = default;
};
// The aggregate calls of an expression, their names in any case, none inside
// quotes; nested calls are found too.
std::vector<TAggregateCall> FindAggregateCalls(std::string_view expression);
// An aggregate's expression as it is matched: blanks outside quotes dropped,
// enclosing parentheses removed.
std::string AggregateKey(std::string_view expression);

}  // namespace kvf
