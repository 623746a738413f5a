/*
 * Checks the pieces an object's text is made of: literal text and bracketed expressions, each
 * expression with an optional format after " #". It also checks how values are formatted, with
 * space-grouped thousands and a decimal comma that do not depend on the machine. Finally it checks
 * how aggregate calls such as SUM and COUNT are found inside an expression and how their arguments
 * are split. Each case table compares whole results, so piece order and boundaries count.
 */
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/error.h"
#include "reports/text_expansion.h"

namespace kvf {
namespace {

// A piece is {is expression, text, format}. Brackets and quotes inside an expression are matched,
// so 'x]' and "[y]" do not close it. " #" starts a format only outside strings and before a format
// letter. "#Z" stays in the expression, "PAGE#" keeps its '#', and empty text gives no pieces.
TEST(ObjectText, SplitsExpressionsAndTheirFormats) {
  struct Case {
    const char* text;
    std::vector<TTextPiece> pieces;
  };
  const Case cases[] = {
      {"Итого: [Total #N#,##0.00] руб.",
       {{false, "Итого: ", ""}, {true, "Total", "N#,##0.00"}, {false, " руб.", ""}}},
      {"[FIf([a] > 1, 'x]', \"[y]\")]", {{true, "FIf([a] > 1, 'x]', \"[y]\")", ""}}},
      {"[PAGE#] из [TOTALPAGES#]", {{true, "PAGE#", ""}, {false, " из ", ""}, {true, "TOTALPAGES#", ""}}},
      {"['a #N0' + b #N0]", {{true, "'a #N0' + b", "N0"}}},  // the marker inside a string is text
      {"[x #Z]", {{true, "x #Z", ""}}},                        // not a format letter: part of the expression
      {"без выражений", {{false, "без выражений", ""}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitObjectText(c.text), c.pieces);
  }
  try {
    SplitObjectText("Сумма [Total");
    ADD_FAILURE();
  } catch (const EKvfError& e) {
    // "Сумма " is six characters, so the unclosed bracket is at position 7 counting characters
    // from one. Counting UTF-8 bytes would give a different number.
    EXPECT_STREQ(e.what(), "Нет закрывающей скобки ] к [ в позиции 7");
  }
}

TEST(ObjectText, FormatsValuesTheSameOnEveryMachine) {
  // 13·3600 + 7·60 + 9 = 47229 seconds, or 47229 / 86400 ≈ 0.5466 of a day after midnight, which
  // is 13:07:09.
  const TDateTime when = EncodeDate(2026, 3, 5) + (13 * 3600 + 7 * 60 + 9) / 86400.0;
  struct Case {
    TExprValue value;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {1234567.891, "N#,##0.00", "1 234 567,89"},
      {1234567.891, "N0.00", "1234567,89"},
      {-0.004, "N0.00", "0,00"},  // no "-0,00"
      {-12.5, "N0", "-13"},
      {2.5, "N0", "3"},        // half away from zero, not to even
      {1.005, "N0.00", "1,01"},  // stored a hair below 1.005
      {0.05, "N#,##0.0", "0,1"},
      {std::string(""), "N0.00", ""},
      {18.5, "", "18,5"},
      {std::string("Окно"), "", "Окно"},
      {true, "", "1"},
      {when, "Ddd.mm.yyyy", "05.03.2026"},
      {when, "Ddd.mm.yy hh:nn:ss", "05.03.26 13:07:09"},
      {true, "BДа;Нет", "Да"},
      {false, "BДа;Нет", "Нет"},
      {0.0, "BДа", ""},
  };
  // N, D and B select number, date and boolean formats. Halves round away from zero: 2.5 gives 3
  // and −12.5 gives −13. The value 1.005 still gives 1,01, and −0.004 gives 0,00 with no minus
  // sign. An empty string with N gives empty text. 0.0 under "BДа", with no second word, also
  // gives empty text.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " -> " + c.text);
    EXPECT_EQ(FormatReportValue(c.value, c.format), c.text);
  }
  // An unknown format letter throws, and so does a non-numeric string under a number format.
  EXPECT_THROW(FormatReportValue(1.0, "Q0"), EKvfError);
  EXPECT_THROW(FormatReportValue(std::string("abc"), "N0"), EKvfError);
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

// SplitArguments splits only at commas outside parentheses, quotes and square brackets, and trims
// blanks; blank input gives no arguments. FindAggregateCalls matches names without regard to case
// and returns them upper-cased. It skips names inside quotes, finds calls nested in other calls,
// and leaves COUNT with one argument an empty expression. AggregateKey drops blanks outside quotes
// and strips only a pair of parentheses that encloses the whole expression.
TEST(ObjectText, FindsAggregateCallsAndSplitsArgumentsAtTopLevelCommas) {
  using A = std::vector<std::string>;
  EXPECT_EQ(SplitArguments("a, F(b, c), 'd,e', [x, y]"), (A{"a", "F(b, c)", "'d,e'", "[x, y]"}));
  EXPECT_EQ(SplitArguments("  "), A{});
  using C = std::vector<TAggregateCall>;
  EXPECT_EQ(FindAggregateCalls("Sum(FCost * 2, Lines) + count(Lines) + 'SUM(x, y)'"),
            (C{{"SUM", "FCost * 2", "Lines"}, {"COUNT", "", "Lines"}}));
  EXPECT_EQ(FindAggregateCalls("FMax(MAX(FIf(a, 1, 2), Rows), 3)"), (C{{"MAX", "FIf(a, 1, 2)", "Rows"}}));
  EXPECT_EQ(FindAggregateCalls("SUMMA(a, b) + SUM(a)"), C{}) << "another name; a wrong count is left to evaluation";
  EXPECT_EQ(AggregateKey("( FCost * 2 )"), "FCost*2");
  EXPECT_EQ(AggregateKey("(a) + (b)"), "(a)+(b)");
  EXPECT_EQ(AggregateKey("'a b' + c"), "'a b'+c");
}

}  // namespace
}  // namespace kvf
