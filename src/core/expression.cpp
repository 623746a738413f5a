/*
 * Parses expression text into a tree once and evaluates it against a host as often as needed.
 * TParser tokenises lazily, keeping one current token in tok_, and descends or, and, not,
 * comparison, additive, multiplicative, unary, primary, binding tighter at each step; runs of one
 * level become a single Chain node. Nodes keep byte offsets into TExpression's own text, which
 * TEvaluator uses to hand each function argument its source. Values are numbers, strings or bools
 * converted on demand by TExprValue.
 */
#include "core/expression.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "core/cp1251.h"
#include "core/text_utils.h"

namespace kvf {

enum class TOp { Num, Str, Name, Call, Neg, Not, Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Chain };

// A run of operators of one precedence ("1+2-3+…", "a and b and …") is one
// Chain node whose kids are combined left to right with `ops`: however long
// the run, the tree stays as deep as the text's nesting, and that is limited.
struct TExpression::TNode {
  TOp op;
  TExprValue value;
  std::string name;
  std::vector<std::unique_ptr<TNode>> kids;
  std::vector<TOp> ops;  // Chain: ops[i] combines the value so far with kids[i + 1]
  // Byte offsets into the expression text, without any parentheses around the node; a call's
  // arguments take their source text from them.
  size_t begin = 0, end = 0;  // source range, bytes
  // The parentheses around it, when it was written in some: an operator that
  // takes it as an operand starts or ends there.
  size_t parenBegin = std::string_view::npos, parenEnd = 0;
  // In "(1+2)*3" the 1+2 chain has begin 1 and parenBegin 0, so the product starts at 0.
  size_t OuterBegin() const { return parenBegin != std::string_view::npos ? parenBegin : begin; }
  size_t OuterEnd() const { return parenBegin != std::string_view::npos ? parenEnd : end; }
};

namespace {

using TNodePtr = std::unique_ptr<TExpression::TNode>;

enum class TTok { End, Num, Str, Name, LParen, RParen, Comma, Op };

struct TToken {
  TTok kind = TTok::End;
  std::string text;  // operator, name, or string value
  double number = 0;
  size_t begin = 0, end = 0;
};

bool IsNameStart(char32_t c) {
  // A name starts with a Latin letter, "_" or a code point of the Cyrillic block; digits and "."
  // may only follow.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0x0400 && c <= 0x04FF);
}
bool IsNameChar(char32_t c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.'; }

// The precedence level of a chained operator.
int Level(TOp op) {
  switch (op) {
    case TOp::Or: return 1;
    case TOp::And: return 2;
    case TOp::Add:
    case TOp::Sub: return 3;
    case TOp::Mul:
    case TOp::Div:
    case TOp::IntDiv:
    case TOp::Mod: return 4;
    // Comparisons, signs and "not" are never chained and get 0.
    default: return 0;
  }
}

// What the text shows of itself in a message: a long one is cut.
std::string Shown(std::string_view text) {
  // Counts code points, not bytes; a longer text keeps its first 77 and "…", 78 characters in all.
  if (Utf8Length(text) <= 80) return std::string(text);
  size_t p = 0;
  for (int i = 0; i < 77 && p < text.size(); ++i) NextCodePoint(text, p);
  return std::string(text.substr(0, p)) + "…";
}

class TParser {
 public:
  explicit TParser(std::string_view text) : text_(text) {
    if (Utf8Length(text) > static_cast<size_t>(kExprMaxLength)) {
      // The length is checked in code points before any tokenising, and the reported position is
      // one past the limit.
      const int position = kExprMaxLength + 1;
      throw EExprSyntaxError(fmt::format("Ошибка в выражении \"{}\": длиннее {} символов", Shown(text), kExprMaxLength),
                             position);
    }
    // Primes tok_: every Parse method expects tok_ to be the first token it has not yet used.
    Next();
  }

  TNodePtr ParseAll() {
    TNodePtr root = ParseOr();
    // The descent stops at the first token it cannot use, as in "1 2" or "a < b < c", and that
    // leftover is an error here.
    if (tok_.kind != TTok::End) Fail("лишний текст");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // 1-based, in code points, at the start of the current token.
    const int position = static_cast<int>(Utf8Length(text_.substr(0, tok_.begin))) + 1;
    throw EExprSyntaxError(fmt::format("Ошибка в выражении \"{}\" в позиции {}: {}", Shown(text_), position, what),
                           position);
  }

  // One more level of nesting (a parenthesis, a call, a sign, a "not"): refused past the limit.
  struct TDeeper {
    // The destructor undoes the count on the way out, also when a deeper level throws.
    explicit TDeeper(TParser& p) : p_(p) {
      if (++p_.depth_ > kExprMaxDepth) p_.Fail(fmt::format("вложенность глубже {} уровней", kExprMaxDepth));
    }
    ~TDeeper() { --p_.depth_; }
    TParser& p_;
  };

  void Next() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
    tok_ = TToken{};
    tok_.begin = pos_;
    if (pos_ >= text_.size()) {
      tok_.end = pos_;
      return;
    }
    const char c = text_[pos_];
    // ".5" is a number, while a "." inside a name stays part of it. Digits and dots are taken
    // greedily, so "1.2.3" reaches from_chars and fails there.
    if ((c >= '0' && c <= '9') || (c == '.' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
      size_t e = pos_;
      while (e < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[e])) || text_[e] == '.')) ++e;
      if (e < text_.size() && (text_[e] == 'e' || text_[e] == 'E')) {
        size_t x = e + 1;
        if (x < text_.size() && (text_[x] == '+' || text_[x] == '-')) ++x;
        // An exponent is taken only with a digit after it: "2e" gives the number 2 and the name
        // "e".
        if (x < text_.size() && std::isdigit(static_cast<unsigned char>(text_[x]))) {
          e = x;
          while (e < text_.size() && std::isdigit(static_cast<unsigned char>(text_[e]))) ++e;
        }
      }
      const auto r = std::from_chars(text_.data() + pos_, text_.data() + e, tok_.number);
      if (r.ec != std::errc() || r.ptr != text_.data() + e) Fail("неверное число");
      tok_.kind = TTok::Num;
      pos_ = e;
    } else if (c == '\'' || c == '"') {
      const size_t e = ScanQuoted(text_, pos_, tok_.text);
      if (e == std::string_view::npos) Fail("не закрыта кавычка");
      // Single quotes give a string value, double quotes a name, so "div" in double quotes is a
      // variable, not the operator.
      tok_.kind = c == '\'' ? TTok::Str : TTok::Name;
      pos_ = e + 1;
    } else if (c == '(' || c == ')' || c == ',') {
      tok_.kind = c == '(' ? TTok::LParen : c == ')' ? TTok::RParen : TTok::Comma;
      ++pos_;
    } else if (c == '<' || c == '>') {
      tok_.kind = TTok::Op;
      tok_.text = c;
      ++pos_;
      // Makes one token of "<=", ">=" and "<>"; "=<" stays two.
      if (pos_ < text_.size() && (text_[pos_] == '=' || (c == '<' && text_[pos_] == '>'))) tok_.text += text_[pos_++];
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '=') {
      tok_.kind = TTok::Op;
      tok_.text = c;
      ++pos_;
    } else {
      size_t p = pos_;
      const char32_t cp = NextCodePoint(text_, p);
      // The error points at the code point that cannot start a name.
      if (!IsNameStart(cp)) Fail("недопустимый символ");
      size_t e = p;
      while (e < text_.size()) {
        size_t q = e;
        if (!IsNameChar(NextCodePoint(text_, q))) break;
        e = q;
      }
      tok_.text = std::string(text_.substr(pos_, e - pos_));
      const std::string upper = AnsiUpperCase(tok_.text);
      tok_.kind = (upper == "DIV" || upper == "MOD" || upper == "AND" || upper == "OR" || upper == "NOT") ? TTok::Op
                                                                                                           : TTok::Name;
      // Word operators match in any case and are stored upper-cased, which is what IsOp compares
      // against.
      if (tok_.kind == TTok::Op) tok_.text = upper;
      pos_ = e;
    }
    tok_.end = pos_;
  }

  bool IsOp(const char* op) const { return tok_.kind == TTok::Op && tok_.text == op; }

  TNodePtr Make(TOp op, size_t begin) {
    auto n = std::make_unique<TExpression::TNode>();
    n->op = op;
    n->begin = begin;
    return n;
  }

  TNodePtr Binary(TOp op, TNodePtr left, TNodePtr right) {
    auto n = Make(op, left->OuterBegin());
    n->end = right->OuterEnd();
    n->kids.push_back(std::move(left));
    n->kids.push_back(std::move(right));
    return n;
  }

  // `left op right` added to the chain `left` is, or a new chain.
  TNodePtr Chain(TNodePtr left, TOp op, TNodePtr right) {
    // "a*b+c": the left side is a level-4 chain and "+" is level 3, so it is wrapped in a new
    // chain. A same-level chain is extended instead; folding stays left to right, so "(a-b)-c"
    // keeps its value.
    if (left->op != TOp::Chain || Level(left->ops.front()) != Level(op)) {
      auto chain = Make(TOp::Chain, left->OuterBegin());
      chain->kids.push_back(std::move(left));
      left = std::move(chain);
    } else if (left->parenBegin != std::string_view::npos) {  // "(a+b)+c": the chain now starts at "("
      left->begin = left->parenBegin;
      left->parenBegin = std::string_view::npos;
    }
    left->ops.push_back(op);
    left->end = right->OuterEnd();
    left->kids.push_back(std::move(right));
    return left;
  }

  TNodePtr ParseOr() {
    TNodePtr left = ParseAnd();
    while (IsOp("OR")) {
      Next();
      left = Chain(std::move(left), TOp::Or, ParseAnd());
    }
    return left;
  }

  TNodePtr ParseAnd() {
    TNodePtr left = ParseNot();
    while (IsOp("AND")) {
      Next();
      left = Chain(std::move(left), TOp::And, ParseNot());
    }
    return left;
  }

  TNodePtr ParseNot() {
    // "not" binds looser than comparisons: "not a = b" is not (a = b).
    if (IsOp("NOT")) {
      const TDeeper deeper(*this);
      auto n = Make(TOp::Not, tok_.begin);
      Next();
      n->kids.push_back(ParseNot());
      n->end = n->kids[0]->OuterEnd();
      return n;
    }
    return ParseComparison();
  }

  TNodePtr ParseComparison() {
    TNodePtr left = ParseAdditive();
    static const std::pair<const char*, TOp> kOps[] = {{"=", TOp::Eq},  {"<>", TOp::Ne}, {"<", TOp::Lt},
                                                       {"<=", TOp::Le}, {">", TOp::Gt},  {">=", TOp::Ge}};
    for (const auto& [text, op] : kOps) {
      if (IsOp(text)) {
        Next();
        // Only one comparison per level, so "a < b < c" leaves "<" over and fails.
        return Binary(op, std::move(left), ParseAdditive());
      }
    }
    return left;
  }

  TNodePtr ParseAdditive() {
    TNodePtr left = ParseMultiplicative();
    while (IsOp("+") || IsOp("-")) {
      const TOp op = tok_.text == "+" ? TOp::Add : TOp::Sub;
      Next();
      left = Chain(std::move(left), op, ParseMultiplicative());
    }
    return left;
  }

  TNodePtr ParseMultiplicative() {
    TNodePtr left = ParseUnary();
    while (IsOp("*") || IsOp("/") || IsOp("DIV") || IsOp("MOD")) {
      const TOp op = tok_.text == "*" ? TOp::Mul : tok_.text == "/" ? TOp::Div : tok_.text == "DIV" ? TOp::IntDiv : TOp::Mod;
      Next();
      left = Chain(std::move(left), op, ParseUnary());
    }
    return left;
  }

  TNodePtr ParseUnary() {
    // Depth counts nested operands, not their count: "((1))" takes three levels, and a long flat
    // sum never more than a few.
    const TDeeper deeper(*this);  // every operand passes here: parentheses and calls are counted too
    if (IsOp("-") || IsOp("+")) {
      const bool negate = tok_.text == "-";
      const size_t begin = tok_.begin;
      Next();
      TNodePtr operand = ParseUnary();
      // A unary plus adds no node, so "+'a'" stays a string.
      if (!negate) return operand;
      auto n = Make(TOp::Neg, begin);
      n->end = operand->OuterEnd();
      n->kids.push_back(std::move(operand));
      return n;
    }
    return ParsePrimary();
  }

  TNodePtr ParsePrimary() {
    // Copied because Next() overwrites tok_.
    const TToken t = tok_;
    switch (t.kind) {
      case TTok::Num: {
        auto n = Make(TOp::Num, t.begin);
        n->value = t.number;
        n->end = t.end;
        Next();
        return n;
      }
      case TTok::Str: {
        auto n = Make(TOp::Str, t.begin);
        n->value = t.text;
        n->end = t.end;
        Next();
        return n;
      }
      case TTok::LParen: {
        Next();
        TNodePtr inner = ParseOr();
        if (tok_.kind != TTok::RParen) Fail("ожидается \")\"");
        // No node of its own: in "((x))" the outer pair overwrites the inner one's range; the
        // value is unaffected.
        inner->parenBegin = t.begin;
        inner->parenEnd = tok_.end;
        Next();
        return inner;
      }
      case TTok::Name: {
        Next();
        // A name directly followed by "(" is a call, blanks between allowed; anything else leaves
        // it a variable.
        if (tok_.kind != TTok::LParen) {
          auto n = Make(TOp::Name, t.begin);
          n->name = t.text;
          n->end = t.end;
          return n;
        }
        auto n = Make(TOp::Call, t.begin);
        n->name = t.text;
        Next();
        // "f()" has no arguments; "f(1,)" fails in ParseOr with "ожидается операнд".
        if (tok_.kind != TTok::RParen) {
          for (;;) {
            n->kids.push_back(ParseOr());
            if (tok_.kind == TTok::Comma) {
              Next();
              continue;
            }
            if (tok_.kind != TTok::RParen) Fail("ожидается \")\" или \",\"");
            break;
          }
        }
        n->end = tok_.end;
        Next();
        return n;
      }
      // Fail never returns, so neither branch falls out of the function.
      case TTok::End: Fail("неожиданный конец выражения");
      default: Fail("ожидается операнд");
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  TToken tok_;
  int depth_ = 0;
};

double Compare(const TExprValue& a, const TExprValue& b) {
  // With a string on either side both compare as strings, bytewise: 10 against '9' gives "10" <
  // "9". Bools compare as 1 and 0.
  if (a.IsString() || b.IsString()) {
    const std::string x = a.AsString(), y = b.AsString();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const double x = a.AsNumber(), y = b.AsNumber();
  return x < y ? -1 : (x > y ? 1 : 0);
}

class TEvaluator {
 public:
  TEvaluator(std::string_view text, TExprHost& host) : text_(text), host_(host) {}

  TExprValue Eval(const TExpression::TNode& n) {
    switch (n.op) {
      case TOp::Num:
      case TOp::Str: return n.value;
      case TOp::Name: {
        TExprValue v;
        if (!host_.GetVariable(n.name, v)) throw EKvfError(fmt::format("Неизвестная переменная \"{}\"", n.name));
        return v;
      }
      case TOp::Call: {
        std::vector<TExprArg> args;
        for (const auto& kid : n.kids) {
          const TExpression::TNode* k = kid.get();
          // Each argument carries its source (without its own outer parentheses) and a closure
          // over this evaluator and the node; the evaluator lives only during Evaluate, so the
          // closure is only good within CallFunction.
          args.emplace_back(std::string(text_.substr(k->begin, k->end - k->begin)), [this, k] { return Eval(*k); });
        }
        TExprValue v;
        if (!host_.CallFunction(n.name, args, v)) throw EKvfError(fmt::format("Неизвестная функция \"{}\"", n.name));
        return v;
      }
      // Forces a number: "-'abc'" raises from AsNumber.
      case TOp::Neg: return -Eval(*n.kids[0]).AsNumber();
      case TOp::Not: return !Eval(*n.kids[0]).AsBool();
      case TOp::Chain: {
        const TOp first = n.ops.front();
        // Gives a bool, not an operand: "0 or 'x'" is true. "or" stops at the first true and "and"
        // at the first false; the kids after it are never evaluated.
        if (first == TOp::And || first == TOp::Or) {  // stops at the first operand that decides
          const bool decides = first == TOp::Or;
          for (const auto& kid : n.kids)
            if (Eval(*kid).AsBool() == decides) return decides;
          return !decides;
        }
        TExprValue value = Eval(*n.kids[0]);
        // Folds left: "10-4-3" is 3; "1+2+'a'" is 3 then "3a", while "'a'+1+2" is "a12".
        for (size_t i = 1; i < n.kids.size(); ++i) value = Apply(n.ops[i - 1], value, Eval(*n.kids[i]));
        return value;
      }
      default: break;
    }
    // Only comparisons arrive here, always with two kids.
    return Apply(n.op, Eval(*n.kids[0]), Eval(*n.kids[1]));
  }

  static TExprValue Apply(TOp op, const TExprValue& a, const TExprValue& b) {
    switch (op) {
      case TOp::Add:
        if (a.IsString() || b.IsString()) return a.AsString() + b.AsString();
        return a.AsNumber() + b.AsNumber();
      case TOp::Sub: return a.AsNumber() - b.AsNumber();
      case TOp::Mul: return a.AsNumber() * b.AsNumber();
      case TOp::Div: {
        const double d = b.AsNumber();
        if (d == 0) throw EKvfError("Деление на ноль");
        return a.AsNumber() / d;
      }
      case TOp::IntDiv:
      case TOp::Mod: {
        // Both sides are truncated first: "7.9 div 2.5" is 7 div 2 = 3, "1 div 0.5" divides by
        // zero, and "-7 mod 2" is -1, taking the dividend's sign.
        const double x = std::trunc(a.AsNumber()), y = std::trunc(b.AsNumber());
        if (y == 0) throw EKvfError("Деление на ноль");
        return op == TOp::IntDiv ? std::trunc(x / y) : std::fmod(x, y);
      }
      case TOp::Eq: return Compare(a, b) == 0;
      case TOp::Ne: return Compare(a, b) != 0;
      case TOp::Lt: return Compare(a, b) < 0;
      case TOp::Le: return Compare(a, b) <= 0;
      case TOp::Gt: return Compare(a, b) > 0;
      case TOp::Ge: return Compare(a, b) >= 0;
      default: throw EKvfError("Неверное выражение");
    }
  }

 private:
  std::string_view text_;
  TExprHost& host_;
};

}  // namespace

double TExprValue::AsNumber() const {
  if (const double* d = std::get_if<double>(&v_)) return *d;
  if (const bool* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
  const std::string& s = std::get<std::string>(v_);
  double d = 0;
  const char* begin = s.data();
  while (begin < s.data() + s.size() && *begin == ' ') ++begin;
  const auto r = std::from_chars(begin, s.data() + s.size(), d);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || begin == s.data() + s.size())
    throw EKvfError(fmt::format("\"{}\" не является числом", s));
  return d;
}

std::string TExprValue::AsString() const {
  if (const std::string* s = std::get_if<std::string>(&v_)) return *s;
  // Numbers come out with "." whatever the display formats say.
  if (const bool* b = std::get_if<bool>(&v_)) return *b ? "True" : "False";
  const double d = std::get<double>(v_);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

bool TExprValue::AsBool() const {
  if (const bool* b = std::get_if<bool>(&v_)) return *b;
  if (const double* d = std::get_if<double>(&v_)) return *d != 0;
  // Any non-empty string is true, "0" included.
  return !std::get<std::string>(v_).empty();
}

TExpression TExpression::Parse(std::string_view text) {
  TExpression e;
  // The text is stored before parsing because the parser views this copy; nodes keep offsets
  // rather than pointers, so moving the expression later keeps them valid.
  e.text_ = std::string(text);
  e.root_ = TParser(e.text_).ParseAll();
  return e;
}

// A fresh evaluator per call: nothing is kept between evaluations.
TExprValue TExpression::Evaluate(TExprHost& host) const { return TEvaluator(text_, host).Eval(*root_); }

// Defined here, where TNode is complete, as std::unique_ptr<TNode> requires.
TExpression::TExpression(TExpression&&) noexcept = default;
TExpression& TExpression::operator=(TExpression&&) noexcept = default;
TExpression::~TExpression() = default;

std::string ExpressionExcerpt(std::string_view text) { return Shown(text); }

// Parses the text anew on every call.
TExprValue EvaluateExpression(std::string_view text, TExprHost& host) {
  return TExpression::Parse(text).Evaluate(host);
}

}  // namespace kvf
