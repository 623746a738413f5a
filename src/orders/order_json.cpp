#include "orders/order_json.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "core/float_decimal.h"
#include <cstdlib>

#include "engine/furn_comp.h"
#include "orders/json_reader.h"
#include "orders/selection.h"
#include "core/error.h"
#include <fmt/format.h>

namespace kvf {

// A float's decimal written as a whole number (70, not 70.0).
static bool IsWholeJsonNumber(double d) { return std::abs(d) < 1e15 && d == static_cast<double>(static_cast<int64_t>(d)); }

TJson FloatJson(float value) {
  const double d = FloatDecimal(value);
  if (IsWholeJsonNumber(d)) return static_cast<int64_t>(d);
  return d;
}

TJson MoneyJson(const TMoney& value) { return value.ToString(); }

static TJson RatesToJson(const TkvfCurrencyRates& rates) {
  TJson a = TJson::array();
  for (const TkvfCurrencyItem& r : rates) a.push_back({{"FCurrencyID", r.FCurrencyID}, {"FRate", FloatJson(r.FRate)}});
  return a;
}

namespace {

TJson LinesJson(const std::vector<std::string>& lines) {
  TJson a = TJson::array();
  for (const std::string& l : lines) a.push_back(l);
  return a;
}

// The members of a position, its sashes and their fittings, in their order:
// one list for both the JSON document (TBuildJson) and the text written
// straight out (TWriteJson, the same text as the document's dump).
template <class Out>
void ComplementMembers(const TkvfFurnComp& c, Out& o) {
  o.Add("FFurnSys", c.FFurnSys);
  o.Add("FProfSys", c.FProfSys);
  o.Add("FColor", c.FColor);
  o.Add("FComplect", c.FComplect);
  o.Add("FHinge", c.FHinge);
  o.Add("FHandle", c.FHandle);
  o.Add("FUserHandleHeight", c.FUserHandleHeight);
  o.Add("FUserDefineHeight", c.FUserDefineHeight);
  o.Add("FLock", c.FLock);
  o.Add("FCylinder", c.FCylinder);
  o.Add("FDrive", c.FDrive);
  o.Add("FLatch", c.FLatch);
  o.Add("FComplectImage", c.FComplectImage);
  o.Add("FHandleImage", c.FHandleImage);
  o.Add("FHingeImage", c.FHingeImage);
  o.Add("FDriveImage", c.FDriveImage);
  o.Add("FSpareImage", c.FSpareImage);
  o.Add("FHandleColor", c.FHandleColor);
  o.Add("FHingeColor", c.FHingeColor);
  o.Add("FDriveColor", c.FDriveColor);
  o.Add("FSpareColor", c.FSpareColor);
  o.Lines("FProperties", c.FProperties);
  o.Lines("FAddComplects", c.FAddComplects);
  o.Objects("Items", c.Items, [](const TkvfFurnItem& it, Out& i) {
    i.Add("FArticle", it.FArticle);
    i.Float("FLength", it.FLength);
    i.Add("FCount", it.FCount);
    i.Add("FHistory", it.FHistory);
    i.Add("FComment", it.FComment);
    i.Add("FSideNo", it.FSideNo);
    i.Add("FSpare1", it.FSpare1);
    i.Add("FSpare2", it.FSpare2);
    i.Add("FSpare3", it.FSpare3);
    i.Add("FParentComplect", it.FParentComplect);
  });
}

template <class Out>
void SashMembers(const TkvfFlugel& sash, Out& o) {
  o.Objects("FPoints", sash.FPoints, [](const TkvfPoint& p, Out& point) {
    point.Add("FX", p.FX);
    point.Add("FY", p.FY);
  });
  o.Objects("FSides", sash.FSides, [](const TkvfLine& s, Out& l) {
    l.Float("FRadius", s.FRadius);
    l.Float("FRadius2", s.FRadius2);
    l.Object("FCentre", [&](Out& c) {
      c.Float("X", s.FCentre.X);
      c.Float("Y", s.FCentre.Y);
    });
    l.Add("FOpenMark", s.FOpenMark);
    l.Add("FApexSide", s.FApexSide);
    l.Add("FHandled", s.FHandled);
    l.Add("FHinged", s.FHinged);
    l.Add("FDriven", s.FDriven);
    l.Add("FHandleHeight", s.FHandleHeight);
    l.Object("FHandleMark", [&](Out& m) {
      m.Add("X", s.FHandleMark.X);
      m.Add("Y", s.FHandleMark.Y);
    });
  });
  o.Add("FDornType", sash.FDornType);
  if (sash.FComplement)
    o.Object("FComplement", [&](Out& c) { ComplementMembers(*sash.FComplement, c); });
  else
    o.Null("FComplement");
  o.Objects("FMatList", sash.FMatList, [](const TkvfMatListItem& m, Out& i) {
    i.Add("FArticle", m.FArticle);
    i.Float("FNumber", m.FNumber);
    i.Money("FBasePrice", m.FBasePrice);
    i.Float("FSpareFloat", m.FSpareFloat);
    i.Money("FDiscount", m.FDiscount);
    i.Money("FPrice", m.FPrice);
    i.Money("FCost", m.FCost);
  });
}

template <class Out>
void PositionMembers(const TkvfConstruction& p, Out& o) {
  o.Add("FIncluded", p.FIncluded);
  o.Add("FPosNo", p.FPosNo);
  o.Add("FName", p.FName);
  o.Add("FNumber", p.FNumber);
  o.Add("FObjectType", p.FObjectType);
  o.Add("FFurnSys", p.FFurnSys);
  o.Add("FProfSys", p.FProfSys);
  o.Add("FFurnColor", p.FFurnColor);
  o.Add("FFalzType", p.FFalzType);
  o.Add("FStulpType", p.FStulpType);
  o.Add("FFlugelType", p.FFlugelType);
  o.Float("FProfWidth", p.FProfWidth);
  o.Float("FProfThickness", p.FProfThickness);
  o.Money("FPrice", p.FPrice);
  o.Lines("FNote", p.FNote);
  o.Add("FSashLayout", p.FSashLayout);
  o.Object("FFlugel1", [&](Out& s) { SashMembers(*p.FFlugel1, s); });
  o.Object("FFlugel2", [&](Out& s) { SashMembers(*p.FFlugel2, s); });
}

// Builds a JSON object member by member in the order given: room is made as
// members come and none is searched for (each is new).
class TBuildJson {
 public:
  template <class V>
  void Add(const char* key, const V& value) {
    Members().emplace_back(key, value);
  }
  void Float(const char* key, float value) { Add(key, FloatJson(value)); }
  void Money(const char* key, const TMoney& value) { Add(key, MoneyJson(value)); }
  void Lines(const char* key, const std::vector<std::string>& lines) { Add(key, LinesJson(lines)); }
  void Null(const char* key) { Add(key, TJson(nullptr)); }
  template <class F>
  void Object(const char* key, F fill) {
    TBuildJson child;
    fill(child);
    Members().emplace_back(key, child.Take());
  }
  template <class T, class F>
  void Objects(const char* key, const std::vector<T>& items, F fill) {
    TJson array = TJson::array();
    array.get_ptr<TJson::array_t*>()->reserve(items.size());
    for (const T& item : items) {
      TBuildJson child;
      fill(item, child);
      array.push_back(child.Take());
    }
    Members().emplace_back(key, std::move(array));
  }
  TJson Take() { return std::move(j_); }

 private:
  TJson::object_t& Members() { return *j_.get_ptr<TJson::object_t*>(); }
  TJson j_ = TJson::object();
};

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF): the only text written without the JSON library.
bool WellFormedUtf8(std::string_view s) {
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
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

// Writes members as TJson's dump(2) lays them out, at a given depth.
class TWriteJson {
 public:
  TWriteJson(std::string& out, int indent) : out_(out), indent_(indent) {}
  void Add(const char* key, const std::string& value) {
    Key(key);
    String(value);
  }
  void Add(const char* key, bool value) {
    Key(key);
    out_ += value ? "true" : "false";
  }
  template <class V>
  void Add(const char* key, V value) requires std::is_integral_v<V> {
    Key(key);
    char text[24];
    out_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
  }
  void Float(const char* key, float value) {
    const double d = FloatDecimal(value);
    if (IsWholeJsonNumber(d)) {
      Add(key, static_cast<int64_t>(d));
      return;
    }
    Key(key);
    if (!std::isfinite(d)) {
      out_ += "null";
      return;
    }
    char text[64];
    out_.append(text, nlohmann::detail::to_chars(text, text + sizeof text, d));
  }
  void Money(const char* key, const TMoney& value) { Add(key, value.ToString()); }
  void Null(const char* key) {
    Key(key);
    out_ += "null";
  }
  void Lines(const char* key, const std::vector<std::string>& lines) {
    Key(key);
    Nested('[', ']', [&] {
      for (const std::string& line : lines) {
        Separator();
        String(line);
      }
    });
  }
  template <class F>
  void Object(const char* key, F fill) {
    Key(key);
    Nested('{', '}', [&] { fill(*this); });
  }
  template <class T, class F>
  void Objects(const char* key, const std::vector<T>& items, F fill) {
    Key(key);
    Nested('[', ']', [&] {
      for (const T& item : items) {
        Separator();
        Nested('{', '}', [&] { fill(item, *this); });
      }
    });
  }
  // Members the library lays out (what a caller added to a position).
  void Members(const TJson& object) {
    for (const auto& [key, value] : object.items()) {
      Key(key.c_str());
      nlohmann::detail::serializer<TJson> dumper(nlohmann::detail::output_adapter<char>(out_), ' ',
                                                TJson::error_handler_t::replace);
      dumper.dump(value, true, false, 2, static_cast<unsigned>(indent_));
    }
  }
  template <class F>
  void Nested(char open, char close, F fill) {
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
  void Separator() {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_.append(static_cast<size_t>(indent_), ' ');
  }
  void Key(const char* key) {
    Separator();
    out_ += '"';
    out_ += key;  // member names are plain Latin
    out_ += "\": ";
  }
  void String(const std::string& s) {
    if (!WellFormedUtf8(s)) {  // the library's replacement of broken sequences
      nlohmann::detail::serializer<TJson> dumper(nlohmann::detail::output_adapter<char>(out_), ' ',
                                                TJson::error_handler_t::replace);
      dumper.dump(TJson(s), false, false, 0);
      return;
    }
    out_ += '"';
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out_ += "\\u00";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 15];
          } else {
            out_ += ch;
          }
      }
    }
    out_ += '"';
  }

  std::string& out_;
  int indent_;
  bool first_ = true;
};

}  // namespace

TJson SashToJson(const TkvfFlugel& sash) {
  TBuildJson j;
  SashMembers(sash, j);
  return j.Take();
}

TJson PositionToJson(const TkvfConstruction& p) {
  TBuildJson j;
  PositionMembers(p, j);
  return j.Take();
}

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
    throw EKvfError(fmt::format("Неверный JSON {}: синтаксическая ошибка в байте {}", file, e.byte));
  }
}

TJson OrderHeadToJson(const TkvfOrder& o) {
  TJson j;
  j["FHeader"] = o.FHeader;
  j["FVersion"] = o.FVersion;
  j["FReserved1"] = o.FReserved1;
  j["FReserved2"] = o.FReserved2;
  j["FCreated1"] = o.FCreated1;
  j["FCreated2"] = o.FCreated2;
  j["FReserved3"] = o.FReserved3;
  j["FOrderNo"] = o.FOrderNo;
  j["FAltOrderNo"] = o.FAltOrderNo;
  j["FCustomer"] = o.FCustomer;
  j["FObjectName"] = o.FObjectName;
  j["FAddress"] = o.FAddress;
  j["FPhones"] = o.FPhones;
  j["FRemark"] = o.FRemark;
  j["FRegDate"] = o.FRegDate;
  j["FRegDateChecked"] = o.FRegDateChecked;
  j["FProfSys"] = o.FProfSys;
  j["FInnerProfColor"] = o.FInnerProfColor;
  j["FOuterProfColor"] = o.FOuterProfColor;
  j["FFurnSys"] = o.FFurnSys;
  j["FFurnColor"] = o.FFurnColor;
  j["FHandle"] = o.FHandle;
  j["FLegacyText1"] = o.FLegacyText1;
  j["FLegacyText2"] = o.FLegacyText2;
  j["FMaterial"] = o.FMaterial;
  j["FFalzType"] = o.FFalzType;
  j["FDornType"] = o.FDornType;
  j["FStulpType"] = o.FStulpType;
  j["FFlugelType"] = o.FFlugelType;
  j["FPriceGroupNo"] = o.FPriceGroupNo;
  j["FNDSTax"] = FloatJson(o.FNDSTax);
  j["FTotalNDS"] = o.FTotalNDS;
  j["FShowIncludingNDS"] = o.FShowIncludingNDS;
  j["FCurrencyRates"] = RatesToJson(o.FCurrencyRates);
  j["FCurrencyID"] = o.FCurrencyID;
  j["FNote"] = LinesJson(o.FNote);
  return j;
}

namespace {

std::string DumpJson(const TJson& j) { return j.dump(2, ' ', false, TJson::error_handler_t::replace); }

}  // namespace

TJson OrderToJson(const TkvfOrder& o) {
  TJson j = OrderHeadToJson(o);
  TJson positions = TJson::array();
  for (const auto& p : o.Positions) positions.push_back(PositionToJson(*p));
  j["Positions"] = std::move(positions);
  return j;
}

void WriteOrderJson(const TJson& head, const std::vector<std::unique_ptr<TkvfConstruction>>& positions,
                    const std::function<void(std::string_view)>& write,
                    const std::function<void(size_t, TJson&)>& decorate, const TJson& tail) {
  TJson whole = head;
  whole["Positions"] = TJson::array();
  for (const auto& [key, value] : tail.items()) whole[key] = value;
  const std::string text = DumpJson(whole);
  static constexpr std::string_view kEmpty = "\n  \"Positions\": []";
  const size_t at = text.find(kEmpty);
  if (positions.empty() || at == std::string::npos) {
    write(text);
    return;
  }
  const size_t open = at + kEmpty.size() - 1;  // after "["
  write(std::string_view(text).substr(0, open));
  std::string piece;
  for (size_t i = 0; i < positions.size(); ++i) {
    // written as a member two levels deep, as the whole document's dump would lay it out
    piece.assign(i == 0 ? "\n    " : ",\n    ");
    TWriteJson out(piece, 4);
    out.Nested('{', '}', [&] {
      PositionMembers(*positions[i], out);
      if (decorate) {
        TJson added = TJson::object();
        decorate(i, added);
        out.Members(added);
      }
    });
    write(piece);
  }
  write("\n  ");
  write(std::string_view(text).substr(open));
}

namespace {

void ComplementFromJson(const TJson& j, TkvfFurnComp& c, const std::string& where) {
  TJsonReader r(j, where);
  r.Take("FFurnSys", c.FFurnSys);
  r.Take("FProfSys", c.FProfSys);
  r.Take("FColor", c.FColor);
  r.Take("FComplect", c.FComplect);
  r.Take("FHinge", c.FHinge);
  r.Take("FHandle", c.FHandle);
  r.Take("FUserHandleHeight", c.FUserHandleHeight);
  r.Take("FUserDefineHeight", c.FUserDefineHeight);
  r.Take("FLock", c.FLock);
  r.Take("FCylinder", c.FCylinder);
  r.Take("FDrive", c.FDrive);
  r.Take("FLatch", c.FLatch);
  r.Take("FComplectImage", c.FComplectImage);
  r.Take("FHandleImage", c.FHandleImage);
  r.Take("FHingeImage", c.FHingeImage);
  r.Take("FDriveImage", c.FDriveImage);
  r.Take("FSpareImage", c.FSpareImage);
  r.Take("FHandleColor", c.FHandleColor);
  r.Take("FHingeColor", c.FHingeColor);
  r.Take("FDriveColor", c.FDriveColor);
  r.Take("FSpareColor", c.FSpareColor);
  r.TakeLines("FProperties", c.FProperties);
  r.TakeLines("FAddComplects", c.FAddComplects);
  if (const TJson* items = r.Array("Items")) {
    c.Items.clear();
    for (size_t k = 0; k < items->size(); ++k) {
      TkvfFurnItem i;
      TJsonReader ir((*items)[k], fmt::format("{} Items[{}]", where, k));
      ir.Take("FArticle", i.FArticle);
      ir.Take("FLength", i.FLength);
      ir.Take("FCount", i.FCount);
      ir.Take("FHistory", i.FHistory);
      ir.Take("FComment", i.FComment);
      ir.Take("FSideNo", i.FSideNo);
      ir.Take("FSpare1", i.FSpare1);
      ir.Take("FSpare2", i.FSpare2);
      ir.Take("FSpare3", i.FSpare3);
      ir.Take("FParentComplect", i.FParentComplect);
      ir.Finish();
      c.Items.push_back(std::move(i));
    }
  }
  r.Finish();
}

// A point-like member {"X": .., "Y": ..} (or FX/FY).
template <typename X, typename Y>
void PairFromJson(const TJson& j, const std::string& where, const char* x, const char* y, X& tx, Y& ty) {
  TJsonReader r(j, where);
  r.Take(x, tx);
  r.Take(y, ty);
  r.Finish();
}

void SashFromJson(const TJson& j, TkvfFlugel& sash, const std::string& where) {
  TJsonReader r(j, where);
  if (const TJson* points = r.Array("FPoints")) {
    sash.FPoints.clear();
    for (size_t k = 0; k < points->size(); ++k) {
      TkvfPoint p;
      PairFromJson((*points)[k], fmt::format("{} FPoints[{}]", where, k), "FX", "FY", p.FX, p.FY);
      sash.FPoints.push_back(p);
    }
  }
  if (const TJson* sides = r.Array("FSides")) {
    sash.FSides.clear();
    for (size_t k = 0; k < sides->size(); ++k) {
      TkvfLine l;
      const std::string at = fmt::format("{} FSides[{}]", where, k);
      TJsonReader sr((*sides)[k], at);
      sr.Take("FRadius", l.FRadius);
      sr.Take("FRadius2", l.FRadius2);
      if (const TJson* c = sr.Object("FCentre")) PairFromJson(*c, at + " FCentre", "X", "Y", l.FCentre.X, l.FCentre.Y);
      sr.Take("FOpenMark", l.FOpenMark);
      sr.Take("FApexSide", l.FApexSide);
      sr.Take("FHandled", l.FHandled);
      sr.Take("FHinged", l.FHinged);
      sr.Take("FDriven", l.FDriven);
      sr.Take("FHandleHeight", l.FHandleHeight);
      if (const TJson* m = sr.Object("FHandleMark"))
        PairFromJson(*m, at + " FHandleMark", "X", "Y", l.FHandleMark.X, l.FHandleMark.Y);
      sr.Finish();
      sash.FSides.push_back(l);
    }
  }
  if (sash.FSides.size() != sash.FPoints.size())
    throw EKvfError(fmt::format("{}: число сторон ({}) не равно числу точек ({})", where, sash.FSides.size(),
                                sash.FPoints.size()));
  sash.LinkSides();
  r.Take("FDornType", sash.FDornType);
  r.Known("FComplement");
  if (j.contains("FComplement")) {
    if (j.at("FComplement").is_null()) {
      sash.FComplement.reset();
    } else {
      if (!sash.FComplement) sash.FComplement = std::make_unique<TkvfFurnComp>(&sash);
      ComplementFromJson(j.at("FComplement"), *sash.FComplement, where + " FComplement");
    }
  }
  if (const TJson* mats = r.Array("FMatList")) {
    sash.FMatList.clear();
    for (size_t k = 0; k < mats->size(); ++k) {
      TkvfMatListItem m;
      TJsonReader mr((*mats)[k], fmt::format("{} FMatList[{}]", where, k));
      mr.Take("FArticle", m.FArticle);
      mr.Take("FNumber", m.FNumber);
      mr.TakeMoney("FBasePrice", m.FBasePrice);
      mr.Take("FSpareFloat", m.FSpareFloat);
      mr.TakeMoney("FDiscount", m.FDiscount);
      mr.TakeMoney("FPrice", m.FPrice);
      mr.TakeMoney("FCost", m.FCost);
      mr.Finish();
      sash.FMatList.push_back(std::move(m));
    }
  }
  r.Finish();
}

void RatesFromJson(TJsonReader& r, TkvfCurrencyRates& rates) {
  if (const TJson* list = r.Array("FCurrencyRates")) {
    rates.clear();
    for (size_t k = 0; k < list->size(); ++k) {
      TkvfCurrencyItem item;
      PairFromJson((*list)[k], fmt::format("{} FCurrencyRates[{}]", r.Where(), k), "FCurrencyID", "FRate",
                   item.FCurrencyID, item.FRate);
      rates.push_back(item);
    }
  }
}

}  // namespace

void PositionFromJson(const TJson& j, TkvfConstruction& p) {
  const std::string where =
      "позиция " + (j.is_object() && j.contains("FPosNo") && j.at("FPosNo").is_string() ? j.at("FPosNo").get<std::string>()
                                                                                          : std::string("?"));
  TJsonReader r(j, where);
  r.Take("FIncluded", p.FIncluded);
  r.Take("FPosNo", p.FPosNo);
  r.Take("FName", p.FName);
  r.Take("FNumber", p.FNumber);
  r.TakeByte("FObjectType", p.FObjectType);
  r.Take("FFurnSys", p.FFurnSys);
  r.Take("FProfSys", p.FProfSys);
  r.Take("FFurnColor", p.FFurnColor);
  r.Take("FFalzType", p.FFalzType);
  r.Take("FStulpType", p.FStulpType);
  r.Take("FFlugelType", p.FFlugelType);
  r.Take("FProfWidth", p.FProfWidth);
  r.Take("FProfThickness", p.FProfThickness);
  r.TakeMoney("FPrice", p.FPrice);
  r.TakeLines("FNote", p.FNote);
  r.TakeByte("FSashLayout", p.FSashLayout);
  if (const TJson* s = r.Object("FFlugel1")) SashFromJson(*s, *p.FFlugel1, where + " FFlugel1");
  if (const TJson* s = r.Object("FFlugel2")) SashFromJson(*s, *p.FFlugel2, where + " FFlugel2");
  r.Known("error");  // what kvf calc adds to a position that failed
  r.Finish();
}

void OrderFromJson(const TJson& j, TkvfOrder& o) {
  TJsonReader r(j, "заказ");
  r.Take("FHeader", o.FHeader);
  r.Take("FVersion", o.FVersion);
  r.Take("FReserved1", o.FReserved1);
  r.Take("FReserved2", o.FReserved2);
  r.Take("FCreated1", o.FCreated1);
  r.Take("FCreated2", o.FCreated2);
  r.Take("FReserved3", o.FReserved3);
  r.Take("FOrderNo", o.FOrderNo);
  r.Take("FAltOrderNo", o.FAltOrderNo);
  r.Take("FCustomer", o.FCustomer);
  r.Take("FObjectName", o.FObjectName);
  r.Take("FAddress", o.FAddress);
  r.Take("FPhones", o.FPhones);
  r.Take("FRemark", o.FRemark);
  r.Take("FRegDate", o.FRegDate);
  r.Take("FRegDateChecked", o.FRegDateChecked);
  r.Take("FProfSys", o.FProfSys);
  r.Take("FInnerProfColor", o.FInnerProfColor);
  r.Take("FOuterProfColor", o.FOuterProfColor);
  r.Take("FFurnSys", o.FFurnSys);
  r.Take("FFurnColor", o.FFurnColor);
  r.Take("FHandle", o.FHandle);
  r.Take("FLegacyText1", o.FLegacyText1);
  r.Take("FLegacyText2", o.FLegacyText2);
  r.Take("FMaterial", o.FMaterial);
  r.Take("FFalzType", o.FFalzType);
  r.Take("FDornType", o.FDornType);
  r.Take("FStulpType", o.FStulpType);
  r.Take("FFlugelType", o.FFlugelType);
  r.Take("FPriceGroupNo", o.FPriceGroupNo);
  r.Take("FNDSTax", o.FNDSTax);
  r.Take("FTotalNDS", o.FTotalNDS);
  r.Take("FShowIncludingNDS", o.FShowIncludingNDS);
  RatesFromJson(r, o.FCurrencyRates);
  r.Take("FCurrencyID", o.FCurrencyID);
  r.TakeLines("FNote", o.FNote);
  if (const TJson* positions = r.Array("Positions")) {
    o.Positions.clear();
    for (const TJson& pj : *positions) {
      auto p = o.NewPosition();
      PositionFromJson(pj, *p);
      o.Positions.push_back(std::move(p));
    }
  }
  r.Known("savedFile");  // what kvf calc --save adds
  r.Finish();
}

TJson SelectionToJson(const TkvfOrderSelection& s) {
  TJson j;
  j["FHeader"] = s.FHeader;
  j["FVersion"] = s.FVersion;
  j["FReserved1"] = s.FReserved1;
  j["FReserved2"] = s.FReserved2;
  j["FCreated1"] = s.FCreated1;
  j["FCreated2"] = s.FCreated2;
  j["FReserved3"] = s.FReserved3;
  j["FSelectionNo"] = s.FSelectionNo;
  j["FSelDate"] = s.FSelDate;
  j["FSelName"] = s.FSelName;
  j["FCurrencyRates"] = RatesToJson(s.FCurrencyRates);
  j["FCurrencyID"] = s.FCurrencyID;
  j["FPriceGroupNo"] = s.FPriceGroupNo;
  j["FNDSTax"] = FloatJson(s.FNDSTax);
  j["FRoundMode"] = s.FRoundMode;
  j["FNote"] = LinesJson(s.FNote);
  TJson items = TJson::array();
  for (const auto& i : s.Items)
    items.push_back({{"FIncluded", i->FIncluded}, {"FOrderNo", i->FOrderNo}, {"FPosNo", i->FPosNo},
                     {"FWidth", FloatJson(i->FWidth)}, {"FHeight", FloatJson(i->FHeight)}, {"FNumber", i->FNumber},
                     {"FName", i->FName}, {"FOrderFile", i->FOrderFile}});
  j["Items"] = std::move(items);
  return j;
}

void SelectionFromJson(const TJson& j, TkvfOrderSelection& s) {
  TJsonReader r(j, "выборка");
  r.Take("FHeader", s.FHeader);
  r.Take("FVersion", s.FVersion);
  r.Take("FReserved1", s.FReserved1);
  r.Take("FReserved2", s.FReserved2);
  r.Take("FCreated1", s.FCreated1);
  r.Take("FCreated2", s.FCreated2);
  r.Take("FReserved3", s.FReserved3);
  r.Take("FSelectionNo", s.FSelectionNo);
  r.Take("FSelDate", s.FSelDate);
  r.Take("FSelName", s.FSelName);
  RatesFromJson(r, s.FCurrencyRates);
  r.Take("FCurrencyID", s.FCurrencyID);
  r.Take("FPriceGroupNo", s.FPriceGroupNo);
  r.Take("FNDSTax", s.FNDSTax);
  r.TakeByte("FRoundMode", s.FRoundMode);
  r.TakeLines("FNote", s.FNote);
  if (const TJson* items = r.Array("Items")) {
    s.Items.clear();
    for (size_t k = 0; k < items->size(); ++k) {
      TkvfOrderSelectionItem& i = s.AddItem();
      TJsonReader ir((*items)[k], fmt::format("выборка Items[{}]", k));
      ir.Take("FIncluded", i.FIncluded);
      ir.Take("FOrderNo", i.FOrderNo);
      ir.Take("FPosNo", i.FPosNo);
      ir.Take("FWidth", i.FWidth);
      ir.Take("FHeight", i.FHeight);
      ir.Take("FNumber", i.FNumber);
      ir.Take("FName", i.FName);
      ir.Take("FOrderFile", i.FOrderFile);
      ir.Finish();
    }
  }
  r.Finish();
}

}  // namespace kvf
