/*
 * Splits a report object's text into plain runs and bracketed expressions with an optional format,
 * formats evaluated values for print (comma as decimal separator, optional digit grouping, date
 * patterns, yes;no texts), and scans expressions for SUM, COUNT, MIN and MAX calls with their data
 * band. Every scanner skips text inside single or double quotes, so brackets, commas and markers
 * there do not count. AggregateKey reduces an expression's text to a key, so spellings that differ
 * only in spaces or enclosing parentheses give the same key.
 */
#include "reports/text_expansion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>

#include "core/cp1251.h"
#include "core/datetime.h"
#include "core/error.h"

namespace kvf {
namespace {

// The end of the bracketed expression starting at `open`, or npos.
size_t ClosingBracket(std::string_view text, size_t open) {
  // Counts nesting from the opening bracket: "[a[b]c]" from 0 returns 6. An unclosed bracket or
  // quote gives npos.
  int depth = 0;
  char quote = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The position of the format marker " #" outside quotes, or npos.
size_t FormatMarker(std::string_view expr) {
  // The last " #N", " #D" or " #B" outside quotes wins, since `found` is overwritten; "a #x" has
  // no marker, because a letter N, D or B must follow the #.
  char quote = 0;
  size_t found = std::string_view::npos;
  for (size_t i = 0; i + 1 < expr.size(); ++i) {
    const char c = expr[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ' ' && expr[i + 1] == '#' && i + 2 < expr.size() &&
               (expr[i + 2] == 'N' || expr[i + 2] == 'D' || expr[i + 2] == 'B')) {
      found = i;
    }
  }
  return found;
}

// Digits only, no sign: the insertion point walks left by three, so "1234567" becomes "1234 567"
// and then "1 234 567".
std::string Grouped(std::string digits) {  // "1234567" -> "1 234 567"
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), " ");
  return digits;
}

// Rounded half away from zero, as amounts are rounded on paper; the nudge keeps
// a value like 1.005, stored a hair below, from rounding down.
std::string FormatNumber(double v, std::string_view pattern) {
  // Decimals are the characters after the first point, at most nine: "0.00" gives 2, "#,0" gives 0
  // with grouping, because a comma anywhere turns grouping on.
  const size_t point = pattern.find('.');
  const int decimals = point == std::string_view::npos ? 0 : std::min(static_cast<int>(pattern.size() - point - 1), 9);
  const double scaled = std::fabs(v) * std::pow(10.0, decimals);
  // Larger values are refused so the rounded units still fit a long long.
  if (!std::isfinite(scaled) || scaled > 9e17) throw EKvfError(fmt::format("Число {} не выводится по формату #N{}", v, pattern));
  // For 1.005 with two decimals, scaled is 100.49999999999999; the nudge of about 1e-10 lifts it
  // to round to 101, printed "1,01". Small values get a floor of 1e-12 instead of a relative
  // nudge.
  const auto units = static_cast<long long>(std::round(scaled + std::max(1.0, scaled) * 1e-12));
  std::string digits = std::to_string(units);
  // Pads so the whole part keeps at least one digit: 5 units with two decimals becomes "005",
  // printed "0,05".
  if (static_cast<int>(digits.size()) <= decimals) digits.insert(0, static_cast<size_t>(decimals + 1 - static_cast<int>(digits.size())), '0');
  std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
  const std::string fraction = decimals > 0 ? "," + digits.substr(whole.size()) : "";
  if (pattern.find(',') != std::string_view::npos) whole = Grouped(whole);
  // The sign shows only if the rounded value is nonzero, so -0.001 with two decimals prints
  // "0,00".
  return (v < 0 && units != 0 ? "-" : "") + whole + fraction;
}

// The date comes from DecodeDate and the time from the fraction of the day rounded to seconds,
// capped at 23:59:59 so rounding near midnight never shows 24:00. Tokens are lowercase: "mm" is
// the month, "nn" minutes, "yyyy" is tried before "yy", and any other character is copied, so
// "dd.mm.yyyy hh:nn" works.
std::string FormatDatePattern(double value, std::string_view pattern) {
  const TCalendarDate d = DecodeDate(value);
  double dayFraction = value - std::floor(value);
  int seconds = static_cast<int>(std::lround(dayFraction * 86400));
  if (seconds >= 86400) seconds = 86399;
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    auto at = [&](std::string_view token) { return pattern.substr(i, token.size()) == token; };
    if (at("yyyy")) out += fmt::format("{:04}", d.year), i += 4;
    else if (at("yy")) out += fmt::format("{:02}", d.year % 100), i += 2;
    else if (at("dd")) out += fmt::format("{:02}", d.day), i += 2;
    else if (at("mm")) out += fmt::format("{:02}", d.month), i += 2;
    else if (at("hh")) out += fmt::format("{:02}", seconds / 3600), i += 2;
    else if (at("nn")) out += fmt::format("{:02}", seconds / 60 % 60), i += 2;
    else if (at("ss")) out += fmt::format("{:02}", seconds % 60), i += 2;
    else out += pattern[i++];
  }
  return out;
}

// Booleans print as "1" or "0"; numbers take their string form with every point turned into a
// comma.
std::string Plain(const TExprValue& v) {
  if (v.IsBool()) return v.AsBool() ? "1" : "0";
  std::string s = v.AsString();
  if (v.IsNumber())
    for (char& c : s)
      if (c == '.') c = ',';
  return s;
}

}  // namespace

// Every '[' starts an expression; the text up to its matching ']' becomes one piece, split at the
// format marker. "Итого: [Sum(x) #N0.00]" gives the plain piece "Итого: " and the expression
// "Sum(x)" with format "N0.00". The error position is 1-based, counted in UTF-8 characters.
std::vector<TTextPiece> SplitObjectText(std::string_view text) {
  std::vector<TTextPiece> pieces;
  std::string plain;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '[') {
      plain += text[i++];
      continue;
    }
    const size_t close = ClosingBracket(text, i);
    if (close == std::string_view::npos)
      throw EKvfError(fmt::format("Нет закрывающей скобки ] к [ в позиции {}", Utf8Length(text.substr(0, i)) + 1));
    if (!plain.empty()) pieces.push_back({false, std::move(plain), {}});
    // Cleared after the move, so the buffer is known empty before it collects the next run.
    plain.clear();
    std::string_view expr = text.substr(i + 1, close - i - 1);
    TTextPiece piece{true, {}, {}};
    if (const size_t marker = FormatMarker(expr); marker != std::string_view::npos) {
      // The format keeps its letter: for "x #N0.00" it is "N0.00", and the space before # is
      // dropped with the expression's end.
      piece.format = std::string(expr.substr(marker + 2));
      expr = expr.substr(0, marker);
    }
    piece.text = std::string(expr);
    pieces.push_back(std::move(piece));
    i = close + 1;
  }
  if (!plain.empty()) pieces.push_back({false, std::move(plain), {}});
  return pieces;
}

// The first character picks the kind and the rest is the pattern. For N and D an empty string
// value prints as nothing instead of failing as a number. For B the text before the first ';' is
// printed for true and the text after it for false: "BДа;Нет".
std::string FormatReportValue(const TExprValue& value, std::string_view format) {
  if (format.empty()) return Plain(value);
  const std::string_view pattern = format.substr(1);
  switch (format[0]) {
    case 'N':
      if (value.IsString() && value.AsString().empty()) return {};  // an empty field stays empty
      return FormatNumber(value.AsNumber(), pattern);
    case 'D':
      if (value.IsString() && value.AsString().empty()) return {};
      return FormatDatePattern(value.AsNumber(), pattern);
    case 'B': {
      const size_t semi = pattern.find(';');
      const std::string_view yes = pattern.substr(0, semi);
      const std::string_view no = semi == std::string_view::npos ? std::string_view() : pattern.substr(semi + 1);
      return std::string(value.AsBool() ? yes : no);
    }
    default:
      throw EKvfError(fmt::format("Неизвестный формат #{}", format));
  }
}

// Splits at commas outside quotes and brackets and trims spaces at both ends: "Sum(a, b), Band"
// gives "Sum(a, b)" and "Band". Blank input gives no arguments, while "a,,b" keeps an empty middle
// one.
std::vector<std::string> SplitArguments(std::string_view inside) {
  std::vector<std::string> args;
  auto trim = [](std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
  };
  if (trim(inside).empty()) return args;
  int depth = 0;
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 0) {
      args.push_back(trim(inside.substr(start, i - start)));
      start = i + 1;
    }
  }
  args.push_back(trim(inside.substr(start)));
  return args;
}

// Spaces outside quotes are dropped, then enclosing parentheses are removed as long as the first
// one closes only at the very end: "( a + b )" becomes "a+b", while in "(a)+(b)" the depth drops
// to zero before the end, so it stays.
std::string AggregateKey(std::string_view expression) {
  std::string key;
  char quote = 0;
  for (const char c : expression) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ' ') {
      continue;
    }
    key += c;
  }
  // "(a+b)" is "a+b", but "(a)+(b)" stays
  while (key.size() > 1 && key.front() == '(' && key.back() == ')') {
    int depth = 0;
    bool enclosing = true;
    for (size_t i = 0; i + 1 < key.size() && enclosing; ++i) {
      if (key[i] == '(') ++depth;
      if (key[i] == ')') --depth;
      enclosing = depth > 0;
    }
    if (!enclosing) break;
    key = key.substr(1, key.size() - 2);
  }
  return key;
}

// A name counts only at a word start, with no letter, digit, '_', '.' or non-ASCII byte before it,
// so neither "MySum(" nor "t.Sum(" is taken; case is ignored and spaces may come before '('. The
// scan continues inside the arguments, so "SUM(SUM(x, A), B)" yields both calls. COUNT needs one
// argument, the band; the others need the expression and the band.
std::vector<TAggregateCall> FindAggregateCalls(std::string_view e) {
  std::vector<TAggregateCall> calls;
  char quote = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    const char c = e[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    const bool wordStart = i == 0 || !(std::isalnum(static_cast<unsigned char>(e[i - 1])) || e[i - 1] == '_' ||
                                       e[i - 1] == '.' || static_cast<unsigned char>(e[i - 1]) >= 0x80);
    if (!wordStart) continue;
    std::string name;
    size_t j = i;
    while (j < e.size() && std::isalpha(static_cast<unsigned char>(e[j]))) name += static_cast<char>(std::toupper(static_cast<unsigned char>(e[j++])));
    if (name != "SUM" && name != "COUNT" && name != "MIN" && name != "MAX") continue;
    while (j < e.size() && e[j] == ' ') ++j;
    if (j >= e.size() || e[j] != '(') continue;
    // the matching parenthesis
    int depth = 0;
    char q = 0;
    size_t close = std::string_view::npos;
    for (size_t k = j; k < e.size(); ++k) {
      if (q) {
        if (e[k] == q) q = 0;
      } else if (e[k] == '\'' || e[k] == '"') {
        q = e[k];
      } else if (e[k] == '(') {
        ++depth;
      } else if (e[k] == ')' && --depth == 0) {
        close = k;
        break;
      }
    }
    // An unbalanced parenthesis ends the whole scan, since no later call can be closed either.
    if (close == std::string_view::npos) break;  // the expression's own syntax error tells
    const std::vector<std::string> args = SplitArguments(e.substr(j + 1, close - j - 1));
    TAggregateCall call;
    call.function = name;
    if (name == "COUNT" && args.size() == 1) {
      call.dataBand = args[0];
    } else if (name != "COUNT" && args.size() == 2) {
      call.expression = args[0];
      call.dataBand = args[1];
    } else {
      continue;  // a wrong argument count is reported when the call is evaluated
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace kvf
