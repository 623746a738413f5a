/*
 * Binds report templates to an order or a selection: named datasets are walked with First, Next
 * and Eof, variables are looked up in the BindingNames table of getters, and functions are handled
 * by CallFunction. TDM_Report keeps cursors that depend on each other: the order-position or
 * selection-item loop sets position_, the complement dataset walks position_'s complements into
 * complement_, and the item dataset indexes complement_->Items. The material list exists only
 * after an _INIT_ function has built it. SetDocument must come first; problems found while binding
 * are gathered as warnings, listed once each, and taken with TakeWarnings.
 */
#include "reports/binding.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <utility>
#include <fmt/format.h>

#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "core/configuration.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/float_decimal.h"
#include "core/text_utils.h"
#include "engine/construction.h"
#include "engine/furn_comp.h"
#include "engine/order.h"
#include "orders/selection.h"

namespace kvf {
namespace {

// The separator goes only between lines; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines, const char* separator) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? separator : "") + lines[i];
  return text;
}

// A catalog field of an article, read quietly: empty when the article or the field is missing.
TExprValue CatalogField(const std::string& id, const char* field) {
  TTable& t = DM().T_Catalog;
  // The field is checked before the key is sought, so a missing field gives an empty string as a
  // missing article does.
  if (id.empty() || !t.HasField(field) || !t.FindKey({id})) return std::string();
  const TFieldValue v = t.Value(field);
  // Integer fields become doubles so that expressions see one numeric kind.
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return ValueAsString(v);
}


// Always yields at least one part: "" gives {""}, "a;;b" gives {"a", "", "b"}, and a trailing ';'
// adds an empty last part.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t semi = text.find(';', start);
    parts.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) return parts;
    start = semi + 1;
  }
}

// Same conversion as CatalogField: integers and doubles become numbers, anything else text.
TExprValue FromField(const TFieldValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return ValueAsString(v);
}

// The property keys of a complement: its property lines joined with ";", each
// entry without its first two characters ("0=21" is 21), found in SysProp.
std::string PropertyValues(const TkvfFurnComp& comp, bool printableOnly) {
  std::string result;
  TTable& t = DM().T_SysProp;
  for (const std::string& entry : Split(Joined(comp.FProperties, ";"))) {
    // An entry needs a key after its two leading characters; "0=" and shorter are skipped.
    if (entry.size() < 3) continue;
    const std::string key = entry.substr(2);
    const int64_t id = StrToIntOrZero(key);
    if (key.empty() || !t.Locate({"ID"}, {id})) continue;
    if (printableOnly && ValueAsInteger(t.Value("Printable")) != 1) continue;
    // Keys are added in property-line order with ';' between them; a key not in SysProp, or not
    // printable when printableOnly is set, is left out.
    AppendToken(result, key, ";", true);
  }
  return result;
}

}  // namespace

TDM_Report::TDM_Report() = default;
TDM_Report::~TDM_Report() = default;

// Every cursor and the item cache start over for the new document; the material list is kept until
// an _INIT_ function or ResetBinding replaces it.
void TDM_Report::SetDocument(TkvfOrder* order, TkvfOrderSelection* selection) {
  order_ = order;
  selection_ = selection;
  position_ = nullptr;
  selItem_ = nullptr;
  posIndex_ = selIndex_ = -1;
  furnItemCache_.clear();
  complement_ = nullptr;
}

// Only the order and the material list are dropped; the selection and the cursors stay as they
// were.
void TDM_Report::ResetBinding() {
  order_ = nullptr;
  matList_.reset();
}

// --- datasets ---

void TDM_Report::FirstPosition() {
  // Starting from -1 makes NextPosition look from row 0.
  posIndex_ = -1;
  position_ = nullptr;
  NextPosition();
}

// Positions not marked included are skipped. With included flags [no, yes, yes], FirstPosition
// stops at 1 and NextPosition at 2; the call after that ends with position_ null, which Eof
// reports, and posIndex_ back at -1.
void TDM_Report::NextPosition() {
  position_ = nullptr;
  if (!order_) return;
  for (int i = posIndex_ + 1; i < order_->Count(); ++i)
    if (order_->Positions[static_cast<size_t>(i)]->FIncluded) {
      posIndex_ = i;
      position_ = order_->Positions[static_cast<size_t>(i)].get();
      return;
    }
  posIndex_ = -1;
}

void TDM_Report::FirstSelItem() {
  selIndex_ = -1;
  selItem_ = nullptr;
  NextSelItem();
}

// position_ is cleared first because it is shared with the order-position loop, and the complement
// dataset and the _POS_ variables read it.
void TDM_Report::NextSelItem() {
  selItem_ = nullptr;
  position_ = nullptr;
  if (!selection_) return;
  for (int i = selIndex_ + 1; i < selection_->Count(); ++i)
    if (selection_->Items[static_cast<size_t>(i)]->FIncluded) {
      selIndex_ = i;
      selItem_ = selection_->Items[static_cast<size_t>(i)].get();
      // Each included item gets a fresh TkvfOrder in selOrder_, replacing the previous item's;
      // position_ is whatever FindPosition returns for it and can be null.
      selOrder_ = std::make_unique<TkvfOrder>();
      position_ = selItem_->FindPosition(*selOrder_);
      return;
    }
  selIndex_ = -1;
}

// An unknown dataset name is an error here, while Next ignores it and Eof reports it as ended.
void TDM_Report::First(const std::string& ds) {
  if (ds == "frdOrderPosSpec") FirstPosition();
  else if (ds == "frdSelPosSpec") FirstSelItem();
  else if (ds == "frdFrameFurnCompSpec") complement_ = position_ ? position_->FirstComplement() : nullptr;
  else if (ds == "frdFurnCompItemSpec") itemIndex_ = 0;
  else if (ds == "frdOrderMatList") matIndex_ = 0;
  else throw EKvfError(fmt::format("Нет набора данных {}", ds));
}

void TDM_Report::Next(const std::string& ds) {
  if (ds == "frdOrderPosSpec") NextPosition();
  else if (ds == "frdSelPosSpec") NextSelItem();
  else if (ds == "frdFrameFurnCompSpec") complement_ = position_ ? position_->NextComplement() : nullptr;
  else if (ds == "frdFurnCompItemSpec") ++itemIndex_;
  else if (ds == "frdOrderMatList") ++matIndex_;
}

bool TDM_Report::Eof(const std::string& ds) {
  if (ds == "frdOrderPosSpec") return position_ == nullptr;
  if (ds == "frdSelPosSpec") return selItem_ == nullptr;
  if (ds == "frdFrameFurnCompSpec") return complement_ == nullptr;
  // The "size - 1" form makes an empty item list end at once: size 0 gives -1, and index 0 is
  // beyond it.
  if (ds == "frdFurnCompItemSpec") return !complement_ || itemIndex_ > static_cast<int>(complement_->Items.size()) - 1;
  if (ds == "frdOrderMatList") return !matList_ || matIndex_ > static_cast<int>(matList_->size()) - 1;
  return true;
}

// --- variables ---

const TkvfConstruction* TDM_Report::Position() const { return selItem_ || order_ ? position_ : nullptr; }

// Null when no list has been built or the cursor has run past its end.
const TkvfMatListItem* TDM_Report::Material() const {
  if (!matList_ || matIndex_ < 0 || matIndex_ >= static_cast<int>(matList_->size())) return nullptr;
  return &(*matList_)[static_cast<size_t>(matIndex_)];
}

const TkvfFurnItem* TDM_Report::Item() const {
  if (!complement_ || itemIndex_ < 0 || itemIndex_ >= static_cast<int>(complement_->Items.size())) return nullptr;
  return &complement_->Items[static_cast<size_t>(itemIndex_)];
}

// Callers check complement_ first; only the sash's width or height is taken, as chosen by width.
bool TDM_Report::SashSize(TExprValue& v, bool width) const {
  if (!complement_->FFlugel) return true;  // no sash: the value stays as it was
  int w = 0, h = 0;
  complement_->FFlugel->GetSashSize(w, h);
  v = width ? w : h;
  return true;
}

// The map is built once, from the entries that have a getter; function and report entries have
// none and are never variables. False means the name is unknown or its getter reports nothing
// bound, such as _ORDER_NO without an order.
bool TDM_Report::GetVariable(const std::string& name, TExprValue& value) {
  // names as the table spells them, else in any case
  static const std::unordered_map<std::string_view, TBindingGetter> getters = [] {
    std::unordered_map<std::string_view, TBindingGetter> map;
    for (const TBindingName& n : BindingNames())
      if (n.get) map.emplace(n.name, n.get);
    return map;
  }();
  auto it = getters.find(name);
  if (it == getters.end()) it = getters.find(AnsiUpperCase(name));
  return it != getters.end() && it->second(*this, value);
}

// --- functions ---

void TDM_Report::InitMatList(bool selection, const std::string& key) {
  matList_ = std::make_unique<TkvfMatList>();
  try {
    if (!selection && order_) order_->CollectMaterials(*matList_);
    if (selection && selection_) selection_->CollectMaterials(*matList_);
    if (key == "SORT_BY_NAME") {
      // names looked up once (strictly: an article the catalog lacks stops the sort)
      std::vector<std::pair<std::string, TkvfMatListItem>> named;
      for (const TkvfMatListItem& line : *matList_) named.emplace_back(Utf8ToCp1251(GetArticleName(line.FArticle, false)), line);
      std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      // named holds one copy of every line, so writing back in place refills the list exactly in
      // name order.
      for (size_t i = 0; i < named.size(); ++i) (*matList_)[i] = named[i].second;
    } else {
      std::sort(matList_->begin(), matList_->end(), [](const TkvfMatListItem& a, const TkvfMatListItem& b) {
        // Articles are compared as cp1251 bytes, so texts in that code page sort by their cp1251
        // codes.
        return Utf8ToCp1251(a.FArticle) < Utf8ToCp1251(b.FArticle);
      });
    }
  } catch (const EKvfError& e) {
    Warn(e.what());  // the report goes on with the list as far as it got
  }
}

// Function names are matched after AnsiUpperCase, so templates may write them in any case. False
// leaves the name unhandled.
bool TDM_Report::CallFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value) {
  const std::string n = AnsiUpperCase(name);
  // Any name containing "_INIT_" is taken and yields an empty string; only the two material-list
  // names build anything.
  if (n.find("_INIT_") != std::string::npos) {
    if (n == "_INIT_ORDERMATLIST" || n == "_INIT_SELMATLIST") InitMatList(n == "_INIT_SELMATLIST", Arg(args, 0));
    value = std::string();
    return true;
  }
  // Points every picture named LogoPicture in the report at the logo file in the catalog
  // directory; with no report, no logo set or no such file, nothing changes. The error_code form
  // of exists reports problems without throwing.
  if (n == "_LOADLOGO") {
    value = std::string();
    if (!report_ || Setup().ReportLogo.empty()) return true;
    const std::string file = Config().CatalogDir + "/" + Setup().ReportLogo;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    for (TReportBand& band : report_->bands)
      for (TReportObject& o : band.objects)
        if (o.kind == TObjectKind::Picture && o.name == "LogoPicture") o.text = file;
    return true;
  }
  if (n == "_MONEYBYWORD_RUS") {
    if (!order_) {
      value = std::string();
      return true;
    }
    // An amount that cannot be read as a number is printed as zero, with a warning.
    TMoney amount;
    try {
      amount = args.empty() ? TMoney() : TMoney::FromDouble(args[0].Value().AsNumber());
    } catch (const EKvfError& e) {  // printed as nought, and said
      Warn(fmt::format("_MONEYBYWORD_RUS: {}", e.what()));
      amount = TMoney();
    }
    TCurrencyWords words;
    GetCurrencyWords(order_->FCurrencyID, words);
    value = MoneyToWords(words, amount, words.Dec);  // the fraction in the currency's own digits
    return true;
  }
  if (n == "_GETCATALOG_FIELDBYID") {
    const std::string id = Arg(args, 0), field = Arg(args, 1);
    TTable& t = DM().T_Catalog;
    value = std::string("???");
    if (!id.empty() && !field.empty() && t.HasField(field) && t.FindKey({id})) value = FromField(t.Value(field));
    return true;
  }
  if (n == "_GETCATALOG_FIELDLISTBYID" || n == "_GETSYSPROP_FIELDLISTBYID") {
    const std::string ids = Arg(args, 0), fields = Arg(args, 1);
    std::string separator = Arg(args, 2);
    // The separator defaults to CR LF.
    if (separator.empty()) separator = "\r\n";
    if (ids.empty() || fields.empty()) {
      value = std::string("???");
      return true;
    }
    std::string result;
    const std::vector<std::string> idList = Split(ids), fieldList = Split(fields);
    if (n == "_GETCATALOG_FIELDLISTBYID") {
      TTable& t = DM().T_Catalog;
      // The separator goes between every pair of ids, even when an id is not found: ids "A;B;C"
      // with B missing give A's fields, two separators, then C's fields. One id's fields are
      // joined with nothing between them, and a field name the table lacks is copied as text.
      for (size_t i = 0; i < idList.size(); ++i) {
        if (t.FindKey({idList[i]}))
          for (const std::string& f : fieldList) result += t.HasField(f) ? t.AsString(f) : f;
        if (i + 1 < idList.size()) result += separator;
      }
    } else {
      // Here an unknown key adds nothing, and each field value is added as a token with the
      // separator between tokens.
      TTable& t = DM().T_SysProp;
      for (const std::string& id : idList) {
        if (!t.Locate({"ID"}, {static_cast<int64_t>(StrToIntOrZero(id))})) continue;
        for (const std::string& f : fieldList) AppendToken(result, t.HasField(f) ? t.AsString(f) : f, separator, true);
      }
    }
    value = result;
    return true;
  }
  if (n == "_REPLACESTR") {
    const std::string text = Arg(args, 0), from = Arg(args, 1), to = Arg(args, 2);
    // An empty text or an empty pattern gives an empty string.
    value = text.empty() || from.empty() ? std::string() : ReplaceText(text, from, to, false);
    return true;
  }
  if (n == "_GETFURNITEM_FIELDBYID") {
    // The element of that identifier, or else the element the catalog's
    // article table assigns the article to (the element a workshop knows it by).
    // The answers are kept for the run: the catalog does not change under a
    // report, and the article table has no index on the article.
    const std::string id = Arg(args, 0), field = Arg(args, 1);
    // The unit separator keeps pairs such as ("a", "bc") and ("ab", "c") apart.
    const std::string key = id + '\x1f' + field;
    if (const auto it = furnItemCache_.find(key); it != furnItemCache_.end()) {
      value = it->second;
      return true;
    }
    value = std::string("???");
    TTable& items = DM().T_FrnItem;
    // The id must first pass LocateArticle; then the element table is searched by the id itself,
    // and failing that by the ID of the article-table row whose CatalogID is the id.
    if (!id.empty() && !field.empty() && LocateArticle(id) && items.HasField(field)) {
      bool found = items.Locate({"ID"}, {id});
      if (!found && DM().T_FrnArt.Locate({"CatalogID"}, {id}))
        found = items.Locate({"ID"}, {DM().T_FrnArt.AsString("ID")});
      if (found) value = FromField(items.Value(field));
    }
    furnItemCache_.emplace(key, value);
    return true;
  }
  return false;
}

// Only sketch objects are drawn, and only when a recorder is set; it gets the object's size and
// the current position, which may be null.
void TDM_Report::BeforePrint(const TReportObject& object, TPreparedSketch* sketch) {
  if (!sketch || !SketchRecorder) return;
  try {
    sketch->recording = SketchRecorder(object.width, object.height, position_);
  } catch (const std::exception& e) {  // a sketch that cannot be drawn stays blank, and is said
    Warn(fmt::format("Эскиз позиции {} не нарисован: {}", position_ ? position_->FPosNo : std::string(), e.what()));
  }
}

// A missing argument gives an empty string, and so does one that cannot be read as text, with a
// warning.
std::string TDM_Report::Arg(const std::vector<TExprArg>& args, size_t i) {
  if (i >= args.size()) return {};
  try {
    return args[i].Value().AsString();
  } catch (const EKvfError& e) {
    Warn(e.what());
    return {};
  }
}

// A message already listed is dropped, so one repeated for each row appears once, in the order
// first seen.
void TDM_Report::Warn(std::string text) {
  if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end()) warnings_.push_back(std::move(text));
}

// Returns the collected warnings and leaves the list empty for the next run.
std::vector<std::string> TDM_Report::TakeWarnings() { return std::exchange(warnings_, {}); }

// Each entry is a group, a name, a description and an optional getter; GetVariable uses only the
// entries with getters, the others only describe functions and report built-ins.
const std::vector<TBindingName>& BindingNames() {
  using R = TDM_Report;
  using V = TExprValue;
  // "there is a record and the value is set from it"; false: not bound now
  static const auto Set = [](V& v, V value) {
    // Set always returns true, so "source && Set(...)" is true exactly when the source exists.
    v = std::move(value);
    return true;
  };
  // Getters for order fields need an order; _POS_ getters need Position(), which is null unless an
  // order or a selection item is bound; _CFCS_ ones need a complement, and the fold sizes stay as
  // they were when it has no sash; _FCIS_INDEX counts from 0.
  static const std::vector<TBindingName> names = {
      {"Фирма", "_KVF_FIRMNAME", "наименование фирмы", [](const R& r, V& v) { return Set(v, Setup().Firm.Name); }},
      {"Фирма", "_KVF_ADDRESS", "адрес", [](const R& r, V& v) { return Set(v, Setup().Firm.Address); }},
      {"Фирма", "_KVF_JUSTADDRESS", "юридический адрес",
       [](const R& r, V& v) { return Set(v, Setup().Firm.JustAddress); }},
      {"Фирма", "_KVF_ZIPCODE", "индекс", [](const R& r, V& v) { return Set(v, Setup().Firm.ZipCode); }},
      {"Фирма", "_KVF_PHONES", "телефоны одной строкой", [](const R& r, V& v) { return Set(v, Setup().PhoneLine()); }},
      {"Фирма", "_KVF_PHONE_1", "телефон 1", [](const R& r, V& v) { return Set(v, Setup().Firm.Phone1); }},
      {"Фирма", "_KVF_PHONE_2", "телефон 2", [](const R& r, V& v) { return Set(v, Setup().Firm.Phone2); }},
      {"Фирма", "_KVF_PHONE_3", "телефон 3", [](const R& r, V& v) { return Set(v, Setup().Firm.Phone3); }},
      {"Фирма", "_KVF_FAX", "факс", [](const R& r, V& v) { return Set(v, Setup().Firm.Fax); }},
      {"Фирма", "_KVF_EMAIL", "электронная почта", [](const R& r, V& v) { return Set(v, Setup().Firm.EMail); }},
      {"Фирма", "_KVF_INTERNET", "сайт", [](const R& r, V& v) { return Set(v, Setup().Firm.Internet); }},
      {"Фирма", "_KVF_INN", "ИНН", [](const R& r, V& v) { return Set(v, Setup().Firm.INN); }},
      {"Фирма", "_KVF_ACCOUNT", "расчетный счет", [](const R& r, V& v) { return Set(v, Setup().Firm.Account); }},
      {"Фирма", "_KVF_DIRECTOR", "руководитель", [](const R& r, V& v) { return Set(v, Setup().Firm.Director); }},
      {"Фирма", "_KVF_BOOKKEEPER", "бухгалтер", [](const R& r, V& v) { return Set(v, Setup().Firm.BookKeeper); }},
      {"Фирма", "_KVF_CONFIGNAME", "имя конфигурации", [](const R& r, V& v) { return Set(v, Config().ConfigName); }},
      {"Заказ", "_ORDER_NO", "номер заказа", [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FOrderNo); }},
      {"Заказ", "_ORDER_ALTNO", "дополнительный номер",
       [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FAltOrderNo); }},
      {"Заказ", "_ORDER_DATE", "дата регистрации",
       [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FRegDate); }},
      {"Заказ", "_ORDER_CUSTOMER", "заказчик",
       [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FCustomer); }},
      {"Заказ", "_ORDER_PHONE", "телефон заказчика",
       [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FPhones); }},
      {"Заказ", "_ORDER_OBJ", "объект", [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FObjectName); }},
      {"Заказ", "_ORDER_ADDRESS", "адрес объекта",
       [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FAddress); }},
      {"Заказ", "_ORDER_REMARK", "примечание", [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FRemark); }},
      {"Заказ", "_ORDER_FURNSYS", "система фурнитуры",
       [](const R& r, V& v) { return r.order_ && Set(v, GetSystemName(r.order_->FFurnSys)); }},
      {"Заказ", "_ORDER_FURNCOLOR", "цвет фурнитуры",
       [](const R& r, V& v) { return r.order_ && Set(v, GetColorName(r.order_->FFurnColor)); }},
      {"Заказ", "_ORDER_PROFSYS", "система профиля",
       [](const R& r, V& v) { return r.order_ && Set(v, GetProfSysName(r.order_->FProfSys)); }},
      {"Заказ", "_ORDER_CURRENCY", "валюта",
       [](const R& r, V& v) { return r.order_ && Set(v, GetCurrencyName(r.order_->FCurrencyID)); }},
      {"Заказ", "_ORDER_PRICEGROUPNO", "ценовая группа",
       [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FPriceGroupNo); }},
      {"Заказ", "_ORDER_NDSTAX", "ставка НДС, %",
       [](const R& r, V& v) { return r.order_ && Set(v, FloatDecimal(r.order_->FNDSTax)); }},
      {"Заказ", "_ORDER_GETTOTALNDS", "НДС на итог (да/нет)",
       [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FTotalNDS); }},
      {"Заказ", "_ORDER_SHOWINCLUDENDS", "цены с НДС (да/нет)",
       [](const R& r, V& v) { return r.order_ && Set(v, r.order_->FShowIncludingNDS); }},
      {"Позиция", "_POS_NO", "номер позиции",
       [](const R& r, V& v) { return r.Position() && Set(v, r.position_->FPosNo); }},
      {"Позиция", "_POS_NAME", "наименование",
       [](const R& r, V& v) { return r.Position() && Set(v, r.position_->FName); }},
      {"Позиция", "_POS_NUMBER", "количество",
       [](const R& r, V& v) { return r.Position() && Set(v, r.position_->FNumber); }},
      {"Позиция", "_POS_OBJECTTYPE", "вид: 0 окно, 1 дверь",
       [](const R& r, V& v) { return r.Position() && Set(v, static_cast<int>(r.position_->FObjectType)); }},
      {"Позиция", "_POS_NOTE", "примечание",
       [](const R& r, V& v) { return r.Position() && Set(v, Joined(r.position_->FNote, "\n")); }},
      {"Позиция", "_POS_PROFSYS", "система профиля",
       [](const R& r, V& v) { return r.Position() && Set(v, GetProfSysName(r.position_->FProfSys)); }},
      {"Позиция", "_POS_FURNSYS", "система фурнитуры",
       [](const R& r, V& v) { return r.Position() && Set(v, GetSystemName(r.position_->FFurnSys)); }},
      {"Позиция", "_POS_COLOR", "цвет фурнитуры",
       [](const R& r, V& v) { return r.Position() && Set(v, GetColorName(r.position_->FFurnColor)); }},
      {"Позиция", "_POS_ORDERNO", "номер заказа позиции выборки",
       [](const R& r, V& v) { return r.selItem_ && Set(v, r.selItem_->FOrderNo); }},
      {"Выборка", "_SEL_NO", "номер выборки",
       [](const R& r, V& v) { return r.selection_ && Set(v, r.selection_->FSelectionNo); }},
      {"Выборка", "_SEL_DATE", "дата", [](const R& r, V& v) { return r.selection_ && Set(v, r.selection_->FSelDate); }},
      {"Выборка", "_SEL_NAME", "наименование",
       [](const R& r, V& v) { return r.selection_ && Set(v, r.selection_->FSelName); }},
      {"Выборка", "_SEL_NOTE", "примечание",
       [](const R& r, V& v) { return r.selection_ && Set(v, Joined(r.selection_->FNote, "\n")); }},
      {"Выборка", "_SEL_ORDERLIST", "список заказов",
       [](const R& r, V& v) { return r.selection_ && Set(v, r.selection_->GetOrderList()); }},
      {"Выборка", "_SEL_CURRENCY", "валюта",
       [](const R& r, V& v) { return r.selection_ && Set(v, GetCurrencyName(r.selection_->FCurrencyID)); }},
      {"Выборка", "_SEL_PRICEGROUPNO", "ценовая группа",
       [](const R& r, V& v) { return r.selection_ && Set(v, r.selection_->FPriceGroupNo); }},
      {"Выборка", "_SEL_NDSTAX", "ставка НДС, %",
       [](const R& r, V& v) { return r.selection_ && Set(v, FloatDecimal(r.selection_->FNDSTax)); }},
      {"Материалы", "_OMS_ID", "код", [](const R& r, V& v) { return r.Material() && Set(v, r.Material()->FArticle); }},
      {"Материалы", "_OMS_ARTICLE", "артикул",
       [](const R& r, V& v) { return r.Material() && Set(v, CatalogField(r.Material()->FArticle, "Article")); }},
      {"Материалы", "_OMS_PRODARTICLE", "артикул изготовителя",
       [](const R& r, V& v) { return r.Material() && Set(v, CatalogField(r.Material()->FArticle, "ProdArticle")); }},
      {"Материалы", "_OMS_PRODARTICLE1", "артикул изготовителя 1",
       [](const R& r, V& v) { return r.Material() && Set(v, CatalogField(r.Material()->FArticle, "ProdArticle1")); }},
      {"Материалы", "_OMS_PRODARTICLE2", "артикул изготовителя 2",
       [](const R& r, V& v) { return r.Material() && Set(v, CatalogField(r.Material()->FArticle, "ProdArticle2")); }},
      {"Материалы", "_OMS_PRODARTICLE3", "артикул изготовителя 3",
       [](const R& r, V& v) { return r.Material() && Set(v, CatalogField(r.Material()->FArticle, "ProdArticle3")); }},
      {"Материалы", "_OMS_NAME", "наименование",
       [](const R& r, V& v) { return r.Material() && Set(v, GetArticleName(r.Material()->FArticle, false)); }},
      {"Материалы", "_OMS_UNIT", "единица",
       [](const R& r, V& v) { return r.Material() && Set(v, GetArticleUnit(r.Material()->FArticle)); }},
      {"Материалы", "_OMS_NUMBER", "количество",
       [](const R& r, V& v) { return r.Material() && Set(v, FloatDecimal(r.Material()->FNumber)); }},
      {"Материалы", "_OMS_PRICE", "цена",
       [](const R& r, V& v) { return r.Material() && Set(v, r.Material()->FPrice.ToDouble()); }},
      {"Материалы", "_OMS_COST", "сумма",
       [](const R& r, V& v) { return r.Material() && Set(v, r.Material()->FCost.ToDouble()); }},
      {"Створка", "_CFCS_FALZSIZE_WIDTH", "ширина по фальцу, мм",
       [](const R& r, V& v) { return r.complement_ && r.SashSize(v, true); }},
      {"Створка", "_CFCS_FALZSIZE_HEIGHT", "высота по фальцу, мм",
       [](const R& r, V& v) { return r.complement_ && r.SashSize(v, false); }},
      {"Створка", "_CFCS_HANDLEHEIGHT", "высота ручки, мм",
       [](const R& r, V& v) { return r.complement_ && Set(v, r.complement_->FFlugel ? r.complement_->FFlugel->GetHandleHeight() : 0); }},
      {"Створка", "_CFCS_COMPLECTNAME", "комплект",
       [](const R& r, V& v) { return r.complement_ && Set(v, GetComplectPrintName(r.complement_->FComplect).first); }},
      {"Створка", "_CFCS_PRINTABLE", "комплект печатается (да/нет)",
       [](const R& r, V& v) { return r.complement_ && Set(v, GetComplectPrintName(r.complement_->FComplect).second); }},
      {"Створка", "_CFCS_FURNSYS", "система фурнитуры",
       [](const R& r, V& v) { return r.complement_ && Set(v, GetSystemName(r.complement_->FFurnSys)); }},
      {"Створка", "_CFCS_PROFSYS", "система профиля",
       [](const R& r, V& v) { return r.complement_ && Set(v, GetProfSysName(r.complement_->FProfSys)); }},
      {"Створка", "_CFCS_FURNCOLOR", "цвет",
       [](const R& r, V& v) { return r.complement_ && Set(v, GetColorName(r.complement_->FColor)); }},
      {"Створка", "_CFCS_PROPERTY", "печатаемые свойства (ключи)",
       [](const R& r, V& v) { return r.complement_ && Set(v, PropertyValues(*r.complement_, true)); }},
      {"Створка", "_CFCS_ALLPROPERTY", "все свойства (ключи)",
       [](const R& r, V& v) { return r.complement_ && Set(v, PropertyValues(*r.complement_, false)); }},
      {"Фурнитура створки", "_FCIS_INDEX", "номер строки с 0",
       [](const R& r, V& v) { return r.Item() && Set(v, r.itemIndex_); }},
      {"Фурнитура створки", "_FCIS_ID", "код", [](const R& r, V& v) { return r.Item() && Set(v, r.Item()->FArticle); }},
      {"Фурнитура створки", "_FCIS_ARTICLE", "артикул",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "Article")); }},
      {"Фурнитура створки", "_FCIS_PRODARTICLE", "артикул изготовителя",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "ProdArticle")); }},
      {"Фурнитура створки", "_FCIS_PRODARTICLE1", "артикул изготовителя 1",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "ProdArticle1")); }},
      {"Фурнитура створки", "_FCIS_PRODARTICLE2", "артикул изготовителя 2",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "ProdArticle2")); }},
      {"Фурнитура створки", "_FCIS_PRODARTICLE3", "артикул изготовителя 3",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "ProdArticle3")); }},
      {"Фурнитура створки", "_FCIS_NAME", "наименование",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "Name")); }},
      {"Фурнитура створки", "_FCIS_SHORTNAME", "краткое наименование",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "ShortName")); }},
      {"Фурнитура створки", "_FCIS_GOST", "ГОСТ",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "GOST")); }},
      {"Фурнитура створки", "_FCIS_UNIT", "единица",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "Unit")); }},
      {"Фурнитура створки", "_FCIS_PRINTABLE", "печатается",
       [](const R& r, V& v) { return r.Item() && Set(v, CatalogField(r.Item()->FArticle, "Printable")); }},
      {"Фурнитура створки", "_FCIS_SIDENO", "сторона",
       [](const R& r, V& v) { return r.Item() && Set(v, r.Item()->FSideNo); }},
      {"Фурнитура створки", "_FCIS_LENGTH", "длина, мм",
       [](const R& r, V& v) { return r.Item() && Set(v, FloatDecimal(r.Item()->FLength)); }},
      {"Фурнитура створки", "_FCIS_COUNT", "количество",
       [](const R& r, V& v) { return r.Item() && Set(v, r.Item()->FCount); }},
      {"Фурнитура створки", "_FCIS_PARENTCOMPLECT", "комплект строки",
       [](const R& r, V& v) { return r.Item() && Set(v, r.Item()->FParentComplect); }},
      {"Фурнитура створки", "_FCIS_PARENTCOMPLECT_NAME", "наименование комплекта строки",
       [](const R& r, V& v) { return r.Item() && Set(v, GetComplectName(r.Item()->FParentComplect)); }},
      {"Фурнитура створки", "_FCIS_HISTORY", "история подбора",
       [](const R& r, V& v) { return r.Item() && Set(v, r.Item()->FHistory); }},
      {"Фурнитура створки", "_FCIS_COMMENT", "примечание",
       [](const R& r, V& v) { return r.Item() && Set(v, r.Item()->FComment); }},
      {"Функции", "_INIT_ORDERMATLIST('SORT_BY_NAME')", "собрать материалы заказа (до полосы материалов)"},
      {"Функции", "_INIT_SELMATLIST('SORT_BY_NAME')", "собрать материалы выборки"},
      {"Функции", "_LOADLOGO()", "загрузить логотип в рисунок LogoPicture"},
      {"Функции", "_MONEYBYWORD_RUS(сумма)", "сумма прописью в валюте заказа"},
      {"Функции", "_GETCATALOG_FIELDBYID(код, 'поле')", "поле каталога"},
      {"Функции", "_GETCATALOG_FIELDLISTBYID(коды, 'поля', 'разделитель')", "поля каталога списком"},
      {"Функции", "_GETSYSPROP_FIELDLISTBYID(ключи, 'поля', 'разделитель')", "поля свойств списком"},
      {"Функции", "_GETFURNITEM_FIELDBYID(код, 'поле')", "поле элемента фурнитуры"},
      {"Функции", "_REPLACESTR(текст, 'что', 'чем')", "замена в тексте"},
      {"Отчет", "PAGE#", "номер страницы"},
      {"Отчет", "TOTALPAGES#", "число страниц"},
      {"Отчет", "LINE#", "номер строки полосы"},
      {"Отчет", "DATE #Ddd.mm.yyyy", "дата печати"},
      {"Отчет", "TIME #Dhh:nn", "время печати"},
      {"Отчет", "SUM(выражение, Полоса)", "сумма по полосе данных"},
      {"Отчет", "COUNT(Полоса)", "число строк полосы"},
      {"Отчет", "MIN(выражение, Полоса)", "наименьшее"},
      {"Отчет", "MAX(выражение, Полоса)", "наибольшее"},
      {"Отчет", "IIF(условие, да, нет)", "выбор значения"},
  };
  return names;
}

// The names First, Next and Eof accept, in the same spelling.
const std::vector<std::string>& BindingDatasets() {
  static const std::vector<std::string> datasets = {"frdOrderPosSpec", "frdSelPosSpec", "frdFrameFurnCompSpec",
                                                    "frdFurnCompItemSpec", "frdOrderMatList"};
  return datasets;
}

}  // namespace kvf
