#include "storage/filter.h"

#include <charconv>
#include <fmt/format.h>

#include "storage/database.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/text_utils.h"

namespace kvf {
namespace {

enum class TTok { End, Name, String, Number, LParen, RParen, Op, And, Or, Not };

struct TToken {
  TTok kind = TTok::End;
  std::string text;
  double number = 0;
  size_t pos = 0;
};

// An operand of a comparison: a field or a constant.
struct TOperand {
  const TFieldDef* field = nullptr;
  TFieldValue constant;
  int place = -1;  // of a constant: the how-manieth of the text's constants
};

// The constant in the field's kind: text for a text field, a number otherwise.
TFieldValue Coerce(const TTableDef& table, const TFieldDef& field, const TFieldValue& constant) {
  if (field.IsText()) {
    if (const auto* d = std::get_if<double>(&constant)) return ValueAsString(*d);
    return constant;
  }
  if (const auto* s = std::get_if<std::string>(&constant)) {
    double d = 0;
    const auto r = std::from_chars(s->data(), s->data() + s->size(), d);
    if (s->empty()) return 0.0;
    if (r.ec != std::errc() || r.ptr != s->data() + s->size())
      throw EKvfError(fmt::format("Ошибка фильтра таблицы [{}]: значение '{}' не подходит к полю '{}'",
                                  table.fileName, *s, field.name));
    return d;
  }
  return constant;
}

TFieldValue Blank(const TFieldDef& field) { return field.IsText() ? TFieldValue(std::string()) : TFieldValue(0.0); }

int CompareValues(const TFieldValue& a, const TFieldValue& b) {
  if (std::holds_alternative<std::string>(a)) {
    const auto* bs = std::get_if<std::string>(&b);
    const std::string other = bs ? std::string() : ValueAsString(b);
    const int c = std::get<std::string>(a).compare(bs ? *bs : other);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  const double x = ValueAsFloat(a), y = ValueAsFloat(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

bool Holds(const std::string& op, int cmp) {
  if (op == "=") return cmp == 0;
  if (op == "<>") return cmp != 0;
  if (op == "<") return cmp < 0;
  if (op == "<=") return cmp <= 0;
  if (op == ">") return cmp > 0;
  return cmp >= 0;
}

std::string Mirror(const std::string& op) {
  if (op == "<") return ">";
  if (op == "<=") return ">=";
  if (op == ">") return "<";
  if (op == ">=") return "<=";
  return op;
}

// One comparison of a filter as its constants enter the translation: the
// values it binds, and whether its SQL depends on them (a blank field passes
// the comparison or not; two constants are true or false).
struct TComparisonStep {
  enum TKind : uint8_t { FieldConstant, FieldField, Constants } kind = FieldConstant;
  const TFieldDef* left = nullptr;
  const TFieldDef* right = nullptr;
  std::string op;
  int a = -1, b = -1;  // the constants by their place in the text
};

class TTranslator {
 public:
  TTranslator(std::string_view text, const TTableDef& table, std::vector<TComparisonStep>* steps = nullptr)
      : text_(text), table_(table), steps_(steps) {
    Next();
  }

  TSqlCondition Run() {
    TSqlCondition result;
    result.sql = ParseOr(result.params);
    if (tok_.kind != TTok::End) Fail("лишний текст");
    return result;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EKvfError(fmt::format("Ошибка фильтра таблицы [{}] в позиции {}: {}\r\n({})", table_.fileName,
                                Utf8Length(text_.substr(0, tok_.pos)) + 1, what, std::string(text_)));
  }

  // A name spelt as the key word `upper` in any case of Latin letters.
  static bool IsWord(std::string_view name, std::string_view upper) {
    if (name.size() != upper.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if ((name[i] & ~0x20) != upper[i]) return false;
    return true;
  }

  void Next() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
    tok_.kind = TTok::End;
    tok_.text.clear();  // its buffer kept for the next token
    tok_.number = 0;
    tok_.pos = pos_;
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    if (c == '(' || c == ')') {
      tok_.kind = c == '(' ? TTok::LParen : TTok::RParen;
      ++pos_;
    } else if (c == '=' ) {
      tok_.kind = TTok::Op;
      tok_.text = "=";
      ++pos_;
    } else if (c == '<' || c == '>') {
      tok_.kind = TTok::Op;
      tok_.text = c;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '=' || (c == '<' && text_[pos_] == '>'))) tok_.text += text_[pos_++];
    } else if (c == '\'' || c == '"') {
      const size_t e = ScanQuoted(text_, pos_, tok_.text);
      if (e == std::string_view::npos) Fail("не закрыта кавычка");
      tok_.kind = c == '\'' ? TTok::String : TTok::Name;
      pos_ = e + 1;
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      size_t e = pos_ + 1;
      while (e < text_.size() && ((text_[e] >= '0' && text_[e] <= '9') || text_[e] == '.')) ++e;
      const auto r = std::from_chars(text_.data() + pos_, text_.data() + e, tok_.number);
      if (r.ec != std::errc() || r.ptr != text_.data() + e) Fail("неверное число");
      tok_.kind = TTok::Number;
      pos_ = e;
    } else {
      size_t e = pos_;
      while (e < text_.size()) {
        const unsigned char b = static_cast<unsigned char>(text_[e]);
        if (b < 0x80) {  // the common case, a Latin name
          if (!((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_')) break;
          ++e;
          continue;
        }
        size_t q = e;
        const char32_t cp = NextCodePoint(text_, q);
        const bool nameChar = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') ||
                              cp == '_' || (cp >= 0x0400 && cp <= 0x04FF);
        if (!nameChar) break;
        e = q;
      }
      if (e == pos_) Fail("недопустимый символ");
      tok_.text.assign(text_.substr(pos_, e - pos_));
      tok_.kind = IsWord(tok_.text, "AND") ? TTok::And
                  : IsWord(tok_.text, "OR") ? TTok::Or
                  : IsWord(tok_.text, "NOT") ? TTok::Not
                                             : TTok::Name;
      pos_ = e;
    }
  }

  // "a op b op c" as "((a op b) op c)": the opening brackets put in front at the end
  template <typename Part>
  std::string ParseChain(TTok joiner, const char* word, Part part) {
    std::string sql = part();
    size_t links = 0;
    while (tok_.kind == joiner) {
      Next();
      sql += word;
      sql += part();
      sql += ')';
      ++links;
    }
    if (links > 0) sql.insert(0, links, '(');
    return sql;
  }

  std::string ParseOr(std::vector<TFieldValue>& params) {
    return ParseChain(TTok::Or, " OR ", [&] { return ParseAnd(params); });
  }

  std::string ParseAnd(std::vector<TFieldValue>& params) {
    return ParseChain(TTok::And, " AND ", [&] { return ParseNot(params); });
  }

  std::string ParseNot(std::vector<TFieldValue>& params) {
    if (tok_.kind == TTok::Not) {
      Next();
      return "(NOT " + ParseNot(params) + ")";
    }
    if (tok_.kind == TTok::LParen) {
      Next();
      std::string inner = ParseOr(params);
      if (tok_.kind != TTok::RParen) Fail("ожидается \")\"");
      Next();
      return inner;
    }
    return ParseComparison(params);
  }

  TOperand ParseOperand() {
    TOperand op;
    switch (tok_.kind) {
      case TTok::Name:
        op.field = table_.FindStored(tok_.text);
        if (!op.field)
          throw EKvfError(fmt::format("Ошибка фильтра таблицы [{}]: поле '{}' не найдено\r\n({})", table_.fileName,
                                      tok_.text, std::string(text_)));
        break;
      case TTok::String:
        op.constant = tok_.text;
        op.place = constants_++;
        break;
      case TTok::Number:
        op.constant = tok_.number;
        op.place = constants_++;
        break;
      default: Fail("ожидается поле или значение");
    }
    Next();
    return op;
  }

  std::string ParseComparison(std::vector<TFieldValue>& params) {
    TOperand left = ParseOperand();
    if (tok_.kind != TTok::Op) Fail("ожидается оператор сравнения");
    std::string op = tok_.text;
    Next();
    TOperand right = ParseOperand();
    if (!left.field && right.field) {
      std::swap(left, right);
      op = Mirror(op);
    }
    if (!left.field) {  // two constants
      if (steps_) steps_->push_back({TComparisonStep::Constants, nullptr, nullptr, op, left.place, right.place});
      return Holds(op, CompareValues(left.constant, right.constant)) ? "1" : "0";
    }
    const std::string column = QuoteIdent(left.field->name);
    if (right.field) {
      if (steps_) steps_->push_back({TComparisonStep::FieldField, left.field, right.field, op});
      params.push_back(Blank(*left.field));
      params.push_back(Blank(*right.field));
      return fmt::format("(COALESCE({}, ?) {} COALESCE({}, ?))", column, op, QuoteIdent(right.field->name));
    }
    if (steps_) steps_->push_back({TComparisonStep::FieldConstant, left.field, nullptr, op, right.place});
    const TFieldValue value = Coerce(table_, *left.field, right.constant);
    params.push_back(value);
    const bool blankPasses = Holds(op, CompareValues(Blank(*left.field), value));
    return blankPasses ? "(" + column + " " + op + " ? OR " + column + " IS NULL)" : column + " " + op + " ?";
  }

 public:
  // The filter's shape — its tokens with each constant as its kind alone — and
  // its constants in order; false when the text does not even read as tokens.
  static bool Shape(std::string_view text, const TTableDef& table, std::string& shape,
                    std::vector<TFieldValue>& constants) {
    try {
      TTranslator lexer(text, table);
      for (TToken& t = lexer.tok_; t.kind != TTok::End; lexer.Next()) {
        shape += static_cast<char>('A' + static_cast<int>(t.kind));
        if (t.kind == TTok::String) {
          constants.emplace_back(std::move(t.text));
        } else if (t.kind == TTok::Number) {
          constants.emplace_back(t.number);
        } else {
          shape += t.text;
          shape += '\0';
        }
      }
      return true;
    } catch (const EKvfError&) {
      return false;  // the translation says what is wrong, where the parse finds it
    }
  }

 private:
  std::string_view text_;
  const TTableDef& table_;
  std::vector<TComparisonStep>* steps_;
  size_t pos_ = 0;
  int constants_ = 0;
  TToken tok_;
};

}  // namespace

TSqlCondition TranslateFilter(std::string_view filter, const TTableDef& table) {
  return TTranslator(filter, table).Run();
}

// One shape's comparisons, and its translations by what they depend on.
struct TFilterTranslations::TShape {
  std::vector<TComparisonStep> steps;
  struct TForm {
    std::vector<char> outcomes;
    std::unique_ptr<TFilterSql> sql;
  };
  std::vector<TForm> forms;
};

namespace {

// The values the steps bind for these constants, and the outcomes the SQL
// depends on — in the order of the text, so the first unfit constant fails
// as the translation would.
void Replay(const TTableDef& table, const std::vector<TComparisonStep>& steps,
            const std::vector<TFieldValue>& constants, std::vector<TFieldValue>& params, std::vector<char>& outcomes) {
  auto constant = [&](int place) -> const TFieldValue& { return constants.at(static_cast<size_t>(place)); };
  for (const TComparisonStep& s : steps) {
    switch (s.kind) {
      case TComparisonStep::FieldConstant: {
        TFieldValue value = Coerce(table, *s.left, constant(s.a));
        outcomes.push_back(Holds(s.op, CompareValues(Blank(*s.left), value)));
        params.push_back(std::move(value));
        break;
      }
      case TComparisonStep::FieldField:
        params.push_back(Blank(*s.left));
        params.push_back(Blank(*s.right));
        outcomes.push_back(0);
        break;
      case TComparisonStep::Constants:
        outcomes.push_back(Holds(s.op, CompareValues(constant(s.a), constant(s.b))));
        break;
    }
  }
}

}  // namespace

TFilterTranslations::TFilterTranslations(const TTableDef& table) : table_(table) {}
TFilterTranslations::~TFilterTranslations() = default;

void TFilterTranslations::Clear() {
  texts_.clear();
  shapes_.clear();
  ++serial_;
}

const TFilterSql& TFilterTranslations::Translate(std::string_view filter, std::vector<TFieldValue>& params) {
  if (const auto known = texts_.find(filter); known != texts_.end()) {
    params.insert(params.end(), known->second.params.begin(), known->second.params.end());
    return *known->second.sql;
  }
  const size_t first = params.size();
  const TFilterSql& sql = TranslateByShape(filter, params);
  if (!asked_.Again(TTextHash()(filter))) return sql;  // a pick by a size not met before is not kept
  if (texts_.size() >= 4096) texts_.clear();  // a calculation asks a few hundred
  texts_.emplace(std::string(filter), TKnownText{&sql, {params.begin() + static_cast<std::ptrdiff_t>(first), params.end()}});
  return sql;
}

const TFilterSql& TFilterTranslations::TranslateByShape(std::string_view filter, std::vector<TFieldValue>& params) {
  shape_.clear();
  constants_.clear();
  outcomes_.clear();
  TShape* known = nullptr;
  const bool shaped = TTranslator::Shape(filter, table_, shape_, constants_);
  if (shaped) {
    const auto it = shapes_.find(shape_);
    if (it != shapes_.end()) {
      known = it->second.get();
      const size_t first = params.size();
      Replay(table_, known->steps, constants_, params, outcomes_);
      for (const TShape::TForm& form : known->forms)
        if (form.outcomes == outcomes_) return *form.sql;
      params.resize(first);
    }
  }
  // translated in full: a new shape, a new form of a known one, or a text in error
  std::vector<TComparisonStep> steps;
  TSqlCondition cond = TTranslator(filter, table_, &steps).Run();
  if (!shaped)  // a text the lexer refuses never parses: the translation above has said why
    throw EKvfError(fmt::format("Ошибка фильтра таблицы [{}]\r\n({})", table_.fileName, std::string(filter)));
  if (!known) {
    if (shapes_.size() >= 256) Clear();  // the program's filters have a few dozen shapes
    known = shapes_.emplace(shape_, std::make_unique<TShape>(TShape{std::move(steps), {}})).first->second.get();
  }
  std::vector<TFieldValue> replayed;
  outcomes_.clear();
  Replay(table_, known->steps, constants_, replayed, outcomes_);
  known->forms.push_back({outcomes_, std::make_unique<TFilterSql>(TFilterSql{std::move(cond.sql)})});
  params.insert(params.end(), std::make_move_iterator(cond.params.begin()), std::make_move_iterator(cond.params.end()));
  return *known->forms.back().sql;
}

std::string QuotedFilterValue(std::string_view value) {
  std::string quoted = "'";
  for (char c : value) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

}  // namespace kvf
