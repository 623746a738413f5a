/*
 * Tests the expression evaluator through EvaluateExpression and TExpression::Parse against a host
 * with fixed variables and two functions. Value checks trace a text to a TExprValue. Syntax faults
 * throw EExprSyntaxError with a 1-based character position, and evaluation faults throw EKvfError.
 * SRC records its arguments' source text without evaluating them, which shows how argument text is
 * trimmed. The limit test shows that deep nesting and over-long texts are refused while long flat
 * runs of one operator still evaluate.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/cp1251.h"
#include "core/expression.h"

namespace kvf {
namespace {

// A host like the sash's: case-sensitive names, upper-cased function names.
class TSashLikeHost : public TExprHost {
 public:
  // Lookup is exact, so case matters; FН ends in a Cyrillic letter and matches only that spelling.
  std::map<std::string, TExprValue> vars = {{"FFB", 700}, {"FН", 1400}, {"Order.Name", "A-1"}};
  std::vector<std::string> sources;
  bool GetVariable(const std::string& name, TExprValue& value) override {
    const auto it = vars.find(name);
    if (it == vars.end()) return false;
    value = it->second;
    return true;
  }
  bool CallFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value) override {
    // Names are compared upper-cased, so ffl(2) + FFL(1) gives 2*100 + 1*100 = 300.
    const std::string upper = AnsiUpperCase(name);
    if (upper == "FFL") {
      value = args.at(0).Value().AsNumber() * 100;
      return true;
    }
    if (upper == "SRC") {  // takes its argument as text, never evaluates it
      for (const TExprArg& a : args) sources.push_back(a.Source());
      value = static_cast<int>(args.size());
      return true;
    }
    return false;
  }
};

TEST(Expression, EvaluatesArithmeticLogicAndComparisons) {
  TSashLikeHost host;
  struct Case { const char* text; TExprValue value; };
  // "-7 div 2" gives -3, so div truncates toward zero; a doubled quote in a string is one quote; +
  // with a string operand concatenates; a double-quoted name reads the variable (700 >= 700);
  // string comparison is case-sensitive.
  const Case cases[] = {
      {"FFB/2", 350.0},
      {"FН - 2*(FFB - 10) + 0.5", 20.5},
      {"-FFB + +3", -697.0},
      {"17 div 5 + 17 mod 5", 5.0},
      {"-7 div 2", -3.0},
      {"ffl(2) + FFL(1)", 300.0},
      {"1.5e2", 150.0},
      {"'a''b' + 'c'", "a'bc"},
      {"'№' + 5", "№5"},
      {"Order.Name = 'A-1'", true},
      {"\"FFB\" >= 700 and not (FН < 1000) or 1 = 0", true},
      {"FFB <> 700 or FFB <= 699", false},
      {"'abc' < 'abd'", true},
      {"'a' = 'A'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EvaluateExpression(c.text, host), c.value);
  }
}

TEST(Expression, HandsFunctionsTheSourceTextOfTheirArguments) {
  TSashLikeHost host;
  // Undefined + 1 raises no error because SRC never evaluates it; spaces and the parentheses
  // around a whole argument are dropped, leaving FFB.
  EXPECT_EQ(EvaluateExpression("SRC(Undefined + 1, 'x', ( FFB ))", host), TExprValue(3));
  EXPECT_EQ(host.sources, (std::vector<std::string>{"Undefined + 1", "'x'", "FFB"}));
}

TEST(Expression, ArgumentsKeepTheParenthesesTheyWereWrittenWith) {
  TSashLikeHost host;
  // Only parentheses enclosing an entire argument are stripped, repeatedly for ((FFB)); those
  // around a part, as in (1+2)+3 or -(7), stay.
  EXPECT_EQ(EvaluateExpression("SRC((1+2)+3, 4-(5-6), -(7), not (1=1) or (0=1), ((FFB)))", host), TExprValue(5));
  EXPECT_EQ(host.sources,
            (std::vector<std::string>{"(1+2)+3", "4-(5-6)", "-(7)", "not (1=1) or (0=1)", "FFB"}));
}

// Hostile texts (a template, a catalog formula) end in a message, never in a
// stack overflow: nesting and length are limited, and a long run of one
// operator is evaluated without a recursion as deep as the run.
TEST(Expression, NestingAndLengthAreLimitedAndLongRunsEvaluate) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  auto run = [&](const std::string& head, int n, const std::string& middle, const std::string& tail) {
    return repeat(head, n) + middle + repeat(tail, n);
  };
  struct TRefused {
    std::string what;
    std::string text;
    const char* message;
  };
  // 30 000 terms take 1 + 2*29 999 = 59 999 characters, over the length limit, while the accepted
  // 16 000 terms take 31 999.
  const TRefused refused[] = {
      {"16 000 parentheses", run("(", 16000, "1", ")"), "вложенность глубже 200 уровней"},
      {"30 000 signs", repeat("-", 30000) + "1", "вложенность глубже 200 уровней"},
      {"8 000 nots", repeat("not ", 8000) + "1", "вложенность глубже 200 уровней"},
      {"6 000 nested calls", run("FFL(", 6000, "1", ")"), "вложенность глубже 200 уровней"},
      {"30 000 terms (60 KB)", "1" + repeat("+1", 29999), "длиннее 32768 символов"},
  };
  TSashLikeHost host;
  for (const TRefused& c : refused) {
    SCOPED_TRACE(c.what);
    try {
      EvaluateExpression(c.text, host);
      ADD_FAILURE() << "evaluated";
    } catch (const EExprSyntaxError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_LT(std::string(e.what()).size(), 400u) << "the text is cut in the message";
    }
  }
  struct TAccepted {
    std::string what;
    std::string text;
    TExprValue value;
  };
  // The last case nests 1 - 1 repeated a thousand times in 50 parentheses: 1 - 1000 = -999.
  const TAccepted accepted[] = {
      {"16 000 terms", "1" + repeat("+1", 15999), 16000.0},
      {"10 000 factors and divisions", "1" + repeat("*2/2", 5000), 1.0},
      {"3 000 ands", "1=1" + repeat(" and 1=1", 3000) + " and 1=0", false},
      {"3 000 ors", "1=0" + repeat(" or 1=0", 3000) + " or 1=1", true},
      {"99 parentheses", run("(", 99, "FFB", ")"), 700.0},
      {"a run inside parentheses", run("(", 50, "1" + repeat("-1", 1000), ")"), -999.0},
  };
  for (const TAccepted& c : accepted) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EvaluateExpression(c.text, host), c.value);
  }
}

TEST(Expression, SyntaxErrorsNameThePosition) {
  struct Case { const char* text; int position; };
  // Positions count characters from 1: the end of "FFB +" is 6, and in "ФН ? 1" the question mark
  // is character 4 although each Cyrillic letter takes two UTF-8 bytes. In "2 > 1 = 1" the error
  // is at the = (7), since comparisons do not chain.
  for (const Case& c : {Case{"FFB +", 6}, Case{"(FFB", 5}, Case{"FFB ) 2", 5}, Case{"'open", 1},
                        Case{"FFB # 2", 5}, Case{"ФН ? 1", 4}, Case{"", 1}, Case{"f(1,", 5},
                        Case{"2 > 1 = 1", 7}}) {
    SCOPED_TRACE(c.text);
    try {
      TExpression::Parse(c.text);
      FAIL() << "parsed";
    } catch (const EExprSyntaxError& e) {
      EXPECT_EQ(e.Position(), c.position) << e.what();
    }
  }
}

TEST(Expression, RuntimeErrorsAreReported) {
  TSashLikeHost host;
  // An unknown variable, a function the host rejects, division or mod by zero and multiplying a
  // string all fail at run time.
  for (const char* text : {"Unknown", "nofunc(1)", "1/0", "5 mod 0", "'x' * 2"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(EvaluateExpression(text, host), EKvfError);
  }
}

}  // namespace
}  // namespace kvf
