/*
 * Converts orders, positions, sashes and selections between records and JSON by running the
 * records' field lists against one of three visitors. TBuildJson builds a TJson tree, TWriteJson
 * writes text directly in dump(2)'s layout, and TJsonFields fills records through TJsonReader.
 * Only fields whose TKept marks json take part. WriteOrderJson streams an order: the library dumps
 * the head and TWriteJson writes each position, so no tree of the whole order is built.
 * ParseJsonText checks nesting depth before parsing.
 */
#include "orders/order_json.h"

#include <cstring>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "core/float_decimal.h"
#include <cstdlib>

#include "engine/furn_comp.h"
#include "orders/json_reader.h"
#include "orders/selection.h"
#include "orders/selection_fields.h"
#include "core/error.h"
#include <fmt/format.h>

namespace kvf {

// A float's decimal written as a whole number (70, not 70.0).
static bool IsWholeJsonNumber(double d) { return std::abs(d) < 1e15 && d == static_cast<double>(static_cast<int64_t>(d)); }

// Whole values under 1e15 go out as integers, which keeps the int64 cast in range: 70.0f gives 70,
// 70.5f gives 70.5.
TJson FloatJson(float value) {
  const double d = FloatDecimal(value);
  if (IsWholeJsonNumber(d)) return static_cast<int64_t>(d);
  return d;
}

// Money goes out as text, the form TakeMoney reads back.
TJson MoneyJson(const TMoney& value) { return value.ToString(); }

namespace {

TJson LinesJson(const std::vector<std::string>& lines) {
  TJson a = TJson::array();
  for (const std::string& l : lines) a.push_back(l);
  return a;
}

// The element of a list of records, held in place or by pointer.
template <class T>
const auto& Element(const T& item) {
  // Pointers and unique_ptrs are dereferenced; records held in place are passed as they are.
  if constexpr (requires { *item; })
    return *item;
  else
    return item;
}

// Builds a JSON object from a record's field list (engine/record_fields.h) in
// the order given: room is made as members come and none is searched for
// (each is new).
class TBuildJson {
 public:
  // kReads false marks a visitor that only takes values from the record.
  static constexpr bool kReads = false;
  void Str(const char* key, const std::string& value, TKept kept) { Add(key, value, kept); }
  void Int(const char* key, int32_t value, TKept kept) { Add(key, value, kept); }
  void Byte(const char* key, uint8_t value, TKept kept) { Add(key, value, kept); }
  void Bool(const char* key, bool value, TKept kept) { Add(key, value, kept); }
  void Date(const char* key, TDateTime value, TKept kept) { Add(key, value, kept); }
  void Float(const char* key, float value, TKept kept) { Add(key, FloatJson(value), kept); }
  void Money(const char* key, const TMoney& value, TKept kept) { Add(key, MoneyJson(value), kept); }
  void Lines(const char* key, const std::vector<std::string>& lines, TKept kept) { Add(key, LinesJson(lines), kept); }
  template <class F>
  void Record(const char* key, F fill) {
    TBuildJson child;
    fill(child);
    Members().emplace_back(key, child.Take());
  }
  template <class T, class F>
  void Records(const char* key, const std::vector<T>& items, size_t, const char*, F fill) {
    TJson array = TJson::array();
    // Room for every element is made at once.
    array.get_ptr<TJson::array_t*>()->reserve(items.size());
    for (const T& item : items) {
      TBuildJson child;
      fill(Element(item), child);
      array.push_back(child.Take());
    }
    Members().emplace_back(key, std::move(array));
  }
  template <class T, class Make, class F>
  void Optional(const char* key, const std::unique_ptr<T>& item, Make, F fill) {
    // An absent record is written as null, which TJsonFields reads back as a reset.
    if (item)
      Record(key, [&](TBuildJson& child) { fill(static_cast<const T&>(*item), child); });
    else
      Members().emplace_back(key, TJson(nullptr));
  }
  TJson Take() { return std::move(j_); }

 private:
  template <class V>
  void Add(const char* key, V&& value, TKept kept) {
    // A field not marked for JSON is left out entirely.
    if (kept.json) Members().emplace_back(key, std::forward<V>(value));
  }
  TJson::object_t& Members() { return *j_.get_ptr<TJson::object_t*>(); }
  TJson j_ = TJson::object();
};

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF): the only text written without the JSON library.
bool WellFormedUtf8(std::string_view s) {
  // The lead byte sets the number of continuation bytes n and the allowed range of the first one.
  // E0 needs A0–BF (no overlong form), ED needs 80–9F (no surrogate), F0 needs 90–BF, and F4 needs
  // 80–8F (nothing past U+10FFFF). C0, C1, 80–BF and F5–FF are rejected as lead bytes.
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) n = 1;
    else if (b == 0xE0) n = 2, lo = 0xA0;
    else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) n = 2;
    else if (b == 0xED) n = 2, hi = 0x9F;
    else if (b == 0xF0) n = 3, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) n = 3;
    else if (b == 0xF4) n = 3, hi = 0x8F;
    else return false;
    // The sequence must fit in the string: a lone "\xC3" gives i = 0, n = 1 and size 1, so it
    // fails.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

// Writes a record's field list as TJson's dump(2) lays it out, at a given depth.
class TWriteJson {
 public:
  static constexpr bool kReads = false;
  // indent is the column of the enclosing level; Nested adds 2 for its contents.
  TWriteJson(std::string& out, int indent) : out_(out), indent_(indent) {}
  void Str(const char* key, const std::string& value, TKept kept) {
    if (!kept.json) return;
    Key(key);
    String(value);
  }
  void Bool(const char* key, bool value, TKept kept) {
    if (!kept.json) return;
    Key(key);
    out_ += value ? "true" : "false";
  }
  void Int(const char* key, int32_t value, TKept kept) {
    if (kept.json) Whole(key, value);
  }
  void Byte(const char* key, uint8_t value, TKept kept) {
    if (kept.json) Whole(key, value);
  }
  void Float(const char* key, float value, TKept kept) {
    if (!kept.json) return;
    const double d = FloatDecimal(value);
    // Uses the same whole-number rule as FloatJson, so the tree and the streamed text agree.
    if (IsWholeJsonNumber(d)) {
      Whole(key, static_cast<int64_t>(d));
      return;
    }
    Key(key);
    // Infinity and NaN become null, as the library dumps them.
    if (!std::isfinite(d)) {
      out_ += "null";
      return;
    }
    char text[64];
    // The library's own double formatting, so the digits match what dump would give.
    out_.append(text, nlohmann::detail::to_chars(text, text + sizeof text, d));
  }
  void Money(const char* key, const TMoney& value, TKept kept) { Str(key, value.ToString(), kept); }
  void Lines(const char* key, const std::vector<std::string>& lines, TKept kept) {
    if (!kept.json) return;
    Key(key);
    // An empty list comes out as "[]", because Nested adds the closing line only after an element.
    Nested('[', ']', [&] {
      for (const std::string& line : lines) {
        Separator();
        String(line);
      }
    });
  }
  template <class F>
  void Record(const char* key, F fill) {
    Key(key);
    Nested('{', '}', [&] { fill(*this); });
  }
  template <class T, class F>
  void Records(const char* key, const std::vector<T>& items, size_t, const char*, F fill) {
    Key(key);
    Nested('[', ']', [&] {
      for (const T& item : items) {
        Separator();
        Nested('{', '}', [&] { fill(Element(item), *this); });
      }
    });
  }
  template <class T, class Make, class F>
  void Optional(const char* key, const std::unique_ptr<T>& item, Make, F fill) {
    if (item) {
      Record(key, [&](TWriteJson& out) { fill(static_cast<const T&>(*item), out); });
    } else {
      Key(key);
      out_ += "null";
    }
  }
  // Members the library lays out (what a caller added to a position).
  void Members(const TJson& object) {
    // Each value is dumped by the library pretty-printed at the current indent, with broken UTF-8
    // replaced, so caller-added members match the rest.
    for (const auto& [key, value] : object.items()) {
      Key(key.c_str());
      nlohmann::detail::serializer<TJson> dumper(nlohmann::detail::output_adapter<char>(out_), ' ',
                                                TJson::error_handler_t::replace);
      dumper.dump(value, true, false, 2, static_cast<unsigned>(indent_));
    }
  }
  template <class F>
  void Nested(char open, char close, F fill) {
    // first_ is saved and restored so the outer level keeps its comma state. The closing bracket
    // gets its own line at the outer indent only when something was written, giving "{}" or "[]"
    // for empty contents, as dump(2) does.
    out_ += open;
    const bool outerFirst = first_;
    first_ = true;
    indent_ += 2;
    fill();
    indent_ -= 2;
    if (!first_) {
      out_ += '\n';
      out_.append(static_cast<size_t>(indent_), ' ');
    }
    out_ += close;
    first_ = outerFirst;
  }

 private:
  template <class V>
  void Whole(const char* key, V value) {
    Key(key);
    char text[24];
    out_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
  }
  void Separator() {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_.append(static_cast<size_t>(indent_), ' ');
  }
  void Key(const char* key) {
    // the separator, the indentation and the name made in one piece: a
    // position has hundreds of members
    const size_t length = std::strlen(key);  // member names are plain Latin
    // The comma, newline, indentation, quoted name and ": " are assembled in a stack buffer. The 6
    // counts the comma, newline, both quotes, colon and space. When the indentation and name would
    // not fit, the same text is appended piece by piece instead.
    char text[192];
    const size_t indent = static_cast<size_t>(indent_);
    if (indent + length + 6 > sizeof text) {
      Separator();
      out_ += '"';
      out_.append(key, length);
      out_ += "\": ";
      return;
    }
    size_t n = 0;
    if (!first_) text[n++] = ',';
    first_ = false;
    text[n++] = '\n';
    std::memset(text + n, ' ', indent);
    n += indent;
    text[n++] = '"';
    std::memcpy(text + n, key, length);
    n += length;
    std::memcpy(text + n, "\": ", 3);
    out_.append(text, n + 3);
  }
  void String(const std::string& s) {
    // Broken text goes through the library's serializer with replacement, as the dumped head does,
    // so the output stays valid UTF-8.
    if (!WellFormedUtf8(s)) {  // the library's replacement of broken sequences
      nlohmann::detail::serializer<TJson> dumper(nlohmann::detail::output_adapter<char>(out_), ' ',
                                                TJson::error_handler_t::replace);
      dumper.dump(TJson(s), false, false, 0);
      return;
    }
    out_ += '"';
    size_t plain = 0;  // the start of the run of characters written as they are
    for (size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      // Bytes from 0x20 up, except quote and backslash, are copied in runs, UTF-8 included. Only
      // the rest are escaped.
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(s, plain, i - plain);
      plain = i + 1;
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default: {  // the other control characters
          static const char kHex[] = "0123456789abcdef";
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 15];
        }
      }
    }
    out_.append(s, plain, s.size() - plain);
    out_ += '"';
  }

  std::string& out_;
  int indent_;
  bool first_ = true;
};

}  // namespace

TJson SashToJson(const TkvfFlugel& sash) {
  TBuildJson j;
  SashFields(j, sash);
  return j.Take();
}

TJson PositionToJson(const TkvfConstruction& p) {
  TBuildJson j;
  PositionFields(j, p);
  return j.Take();
}

// Before parsing, brackets outside strings are counted, so input nested deeper than kMaxJsonDepth
// is rejected with its 1-based byte position. A backslash in a string skips the next character, so
// an escaped quote does not end the string.
TJson ParseJsonText(const std::string& text, const std::string& file) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth)
        throw EKvfError(fmt::format("Неверный JSON {}: вложенность глубже {} уровней (байт {})", file, kMaxJsonDepth, i + 1));
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  try {
    return TJson::parse(text);
  } catch (const TJson::parse_error& e) {
    // The library's parse error becomes an EKvfError naming the file and the byte where parsing
    // failed.
    throw EKvfError(fmt::format("Неверный JSON {}: синтаксическая ошибка в байте {}", file, e.byte));
  }
}

TJson OrderHeadToJson(const TkvfOrder& o) {
  TBuildJson j;
  OrderHeadFields(j, o);
  return j.Take();
}

namespace {

// Broken UTF-8 is replaced rather than raised while dumping.
std::string DumpJson(const TJson& j) { return j.dump(2, ' ', false, TJson::error_handler_t::replace); }

}  // namespace

TJson OrderToJson(const TkvfOrder& o) {
  // Builds the whole tree; Positions is set after the head's members.
  TJson j = OrderHeadToJson(o);
  TJson positions = TJson::array();
  for (const auto& p : o.Positions) positions.push_back(PositionToJson(*p));
  j["Positions"] = std::move(positions);
  return j;
}

void WriteOrderJson(const TJson& head, const std::vector<std::unique_ptr<TkvfConstruction>>& positions,
                    const std::function<void(std::string_view)>& write,
                    const std::function<void(size_t, TJson&)>& decorate, const TJson& tail) {
  // The head is dumped with an empty Positions array plus the tail's members. The positions are
  // then streamed between that array's brackets, giving the same text as dumping the whole order
  // at once. If there are no positions, or the marker is not found, the dump is written as it is.
  TJson whole = head;
  whole["Positions"] = TJson::array();
  for (const auto& [key, value] : tail.items()) whole[key] = value;
  const std::string text = DumpJson(whole);
  // The line dump(2) gives an empty top-level Positions member at two spaces of indent.
  static constexpr std::string_view kEmpty = "\n  \"Positions\": []";
  const size_t at = text.find(kEmpty);
  if (positions.empty() || at == std::string::npos) {
    write(text);
    return;
  }
  // at + size points just past "]", so open indexes "]". The first write ends with "[", and the
  // last starts at "]".
  const size_t open = at + kEmpty.size() - 1;  // after "["
  write(std::string_view(text).substr(0, open));
  std::string piece;
  for (size_t i = 0; i < positions.size(); ++i) {
    // written as a member two levels deep, as the whole document's dump would lay it out
    piece.assign(i == 0 ? "\n    " : ",\n    ");
    TWriteJson out(piece, 4);
    out.Nested('{', '}', [&] {
      PositionFields(out, *positions[i]);
      if (decorate) {
        TJson added = TJson::object();
        // decorate gets the position's index and an empty object. Whatever it adds follows the
        // position's own members.
        decorate(i, added);
        out.Members(added);
      }
    });
    write(piece);
  }
  // The closing bracket goes on its own line at the top level's member indent.
  write("\n  ");
  write(std::string_view(text).substr(open));
}

namespace {

// Fills a record from a JSON object by its field list: a member that is
// missing or null keeps the field's value, a list or an object given replaces
// the one there; a member no field names raises at Finish (TJsonReader).
class TJsonFields {
 public:
  static constexpr bool kReads = true;
  TJsonFields(const TJson& j, std::string where) : r_(j, std::move(where)) {}

  bool Reads(TKept kept) const { return kept.json; }
  void Str(const char* key, std::string& value, TKept kept) {
    if (kept.json) r_.Take(key, value);
  }
  void Int(const char* key, int32_t& value, TKept kept) {
    if (kept.json) r_.Take(key, value);
  }
  void Byte(const char* key, uint8_t& value, TKept kept) {
    if (kept.json) r_.TakeByte(key, value);
  }
  void Bool(const char* key, bool& value, TKept kept) {
    if (kept.json) r_.Take(key, value);
  }
  void Float(const char* key, float& value, TKept kept) {
    if (kept.json) r_.Take(key, value);
  }
  void Date(const char* key, TDateTime& value, TKept kept) {
    if (kept.json) r_.Take(key, value);
  }
  void Money(const char* key, TMoney& value, TKept kept) {
    if (kept.json) r_.TakeMoney(key, value);
  }
  void Lines(const char* key, std::vector<std::string>& value, TKept kept) {
    if (kept.json) r_.TakeLines(key, value);
  }
  template <class F>
  void Record(const char* key, F fill) {
    // Read only when present as an object. The child's where extends the path, and its Finish
    // raises for unknown members inside it.
    if (const TJson* object = r_.Object(key)) {
      TJsonFields child(*object, r_.Where() + " " + key);
      fill(child);
      child.Finish();
    }
  }
  template <class T, class F>
  void Records(const char* key, std::vector<T>& items, size_t, const char*, F fill) {
    const TJson* array = r_.Array(key);
    if (!array) return;
    // An array given replaces the list whole; a missing or null one leaves it. Each element's
    // errors name it, e.g. "позиция 001 Sashes[2]".
    items.clear();
    items.reserve(array->size());
    for (size_t k = 0; k < array->size(); ++k) {
      TJsonFields child((*array)[k], fmt::format("{} {}[{}]", r_.Where(), key, k));
      T& item = items.emplace_back();
      if constexpr (requires { *item; }) {
        // An element held by pointer gets a fresh object before it is filled.
        item = std::make_unique<typename T::element_type>();
        fill(*item, child);
      } else {
        fill(item, child);
      }
      child.Finish();
    }
  }
  template <class T, class Make, class F>
  void Optional(const char* key, std::unique_ptr<T>& item, Make make, F fill) {
    // Marked as known first, since this method reads the member itself. Missing keeps the record,
    // null resets it, and an object fills the existing record or one made by make().
    r_.Known(key);
    const TJson& j = r_.Json();
    if (!j.contains(key)) return;
    if (j.at(key).is_null()) {
      item.reset();
      return;
    }
    if (!item) item = make();
    Record(key, [&](TJsonFields& child) { fill(*item, child); });
  }
  // Raises with the reader's where in front of the text.
  [[noreturn]] void Fail(const std::string& text) const { throw EKvfError(r_.Where() + ": " + text); }

  void Known(const char* key) { r_.Known(key); }
  const TJson* Array(const char* key) { return r_.Array(key); }
  void Finish() const { r_.Finish(); }

 private:
  TJsonReader r_;
};

}  // namespace

void PositionFromJson(const TJson& j, TkvfConstruction& p) {
  // Errors name the position by FPosNo when it is a string, else "?", even though the field list
  // reads FPosNo only later.
  const std::string where =
      "позиция " + (j.is_object() && j.contains("FPosNo") && j.at("FPosNo").is_string() ? j.at("FPosNo").get<std::string>()
                                                                                          : std::string("?"));
  TJsonFields in(j, where);
  PositionFields(in, p);
  in.Known("error");  // what kvf calc adds to a position that failed
  in.Finish();
}

void OrderFromJson(const TJson& j, TkvfOrder& o) {
  TJsonFields in(j, "заказ");
  OrderHeadFields(in, o);
  // A Positions array replaces every position. Each new one comes from NewPosition, so members
  // absent from the JSON keep the values it gave.
  if (const TJson* positions = in.Array("Positions")) {
    o.Positions.clear();
    for (const TJson& pj : *positions) {
      auto p = o.NewPosition();
      PositionFromJson(pj, *p);
      o.Positions.push_back(std::move(p));
    }
  }
  in.Known("savedFile");  // what kvf calc --save adds
  in.Finish();
}

TJson SelectionToJson(const TkvfOrderSelection& s) {
  TBuildJson j;
  SelectionFields(j, s);
  return j.Take();
}

void SelectionFromJson(const TJson& j, TkvfOrderSelection& s) {
  // A selection is read strictly: any member its field list does not name raises at Finish.
  TJsonFields in(j, "выборка");
  SelectionFields(in, s);
  in.Finish();
}

}  // namespace kvf
