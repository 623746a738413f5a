#include "reports/binding.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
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

std::string Joined(const std::vector<std::string>& lines, const char* separator) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? separator : "") + lines[i];
  return text;
}

// A catalog field of an article, read quietly: empty when the article or the field is missing.
TExprValue CatalogField(const std::string& id, const char* field) {
  TTable& t = DM().T_Catalog;
  if (id.empty() || !t.HasField(field) || !t.FindKey({id})) return std::string();
  const TFieldValue v = t.Value(field);
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return ValueAsString(v);
}

// An argument's value as text; an evaluation error leaves it empty.
std::string Eval(const std::vector<TExprArg>& args, size_t i) {
  if (i >= args.size()) return {};
  try {
    return args[i].Value().AsString();
  } catch (const EKvfError&) {
    return {};
  }
}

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
    if (entry.size() < 3) continue;
    const std::string key = entry.substr(2);
    const int64_t id = StrToIntOrZero(key);
    if (key.empty() || !t.Locate({"ID"}, {id})) continue;
    if (printableOnly && ValueAsInteger(t.Value("Printable")) != 1) continue;
    AppendToken(result, key, ";", true);
  }
  return result;
}

}  // namespace

TDM_Report::TDM_Report() = default;
TDM_Report::~TDM_Report() = default;

void TDM_Report::SetDocument(TkvfOrder* order, TkvfOrderSelection* selection) {
  order_ = order;
  selection_ = selection;
  position_ = nullptr;
  selItem_ = nullptr;
  posIndex_ = selIndex_ = -1;
  furnItemCache_.clear();
  complement_ = nullptr;
}

void TDM_Report::ResetBinding() {
  order_ = nullptr;
  matList_.reset();
}

// --- datasets ---

void TDM_Report::FirstPosition() {
  posIndex_ = -1;
  position_ = nullptr;
  NextPosition();
}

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

void TDM_Report::NextSelItem() {
  selItem_ = nullptr;
  position_ = nullptr;
  if (!selection_) return;
  for (int i = selIndex_ + 1; i < selection_->Count(); ++i)
    if (selection_->Items[static_cast<size_t>(i)]->FIncluded) {
      selIndex_ = i;
      selItem_ = selection_->Items[static_cast<size_t>(i)].get();
      selOrder_ = std::make_unique<TkvfOrder>();
      position_ = selItem_->FindPosition(*selOrder_);
      return;
    }
  selIndex_ = -1;
}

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
  if (ds == "frdFurnCompItemSpec") return !complement_ || itemIndex_ > static_cast<int>(complement_->Items.size()) - 1;
  if (ds == "frdOrderMatList") return !matList_ || matIndex_ > static_cast<int>(matList_->size()) - 1;
  return true;
}

// --- variables ---

bool TDM_Report::GetVariable(const std::string& name, TExprValue& value) {
  const std::string n = AnsiUpperCase(name);
  if (FirmVariable(n, value)) return true;
  if (order_ && OrderVariable(n, value)) return true;
  if (selItem_) {
    if (n == "_POS_ORDERNO") {
      value = selItem_->FOrderNo;
      return true;
    }
    if (position_ && PositionVariable(n, value)) return true;
  }
  if (position_ && order_ && PositionVariable(n, value)) return true;
  if (selection_ && SelectionVariable(n, value)) return true;
  if (MaterialVariable(n, value)) return true;
  if (complement_ && ComplementVariable(n, value)) return true;
  if (complement_ && ItemVariable(n, value)) return true;
  return false;
}

bool TDM_Report::FirmVariable(const std::string& n, TExprValue& v) const {
  const TFirmInfo& f = Setup().Firm;
  const std::pair<const char*, const std::string*> texts[] = {
      {"_KVF_CONFIGNAME", &Config().ConfigName}, {"_KVF_FIRMNAME", &f.Name},   {"_KVF_ADDRESS", &f.Address},
      {"_KVF_JUSTADDRESS", &f.JustAddress},      {"_KVF_ZIPCODE", &f.ZipCode}, {"_KVF_PHONE_1", &f.Phone1},
      {"_KVF_PHONE_2", &f.Phone2},               {"_KVF_PHONE_3", &f.Phone3},  {"_KVF_FAX", &f.Fax},
      {"_KVF_EMAIL", &f.EMail},                  {"_KVF_INTERNET", &f.Internet}, {"_KVF_INN", &f.INN},
      {"_KVF_ACCOUNT", &f.Account},              {"_KVF_DIRECTOR", &f.Director}, {"_KVF_BOOKKEEPER", &f.BookKeeper}};
  for (const auto& [key, text] : texts)
    if (n == key) {
      v = *text;
      return true;
    }
  if (n == "_KVF_PHONES") {
    v = Setup().PhoneLine();
    return true;
  }
  return false;
}

bool TDM_Report::OrderVariable(const std::string& n, TExprValue& v) const {
  const TkvfOrder& o = *order_;
  if (n == "_ORDER_NO") v = o.FOrderNo;
  else if (n == "_ORDER_ALTNO") v = o.FAltOrderNo;
  else if (n == "_ORDER_CUSTOMER") v = o.FCustomer;
  else if (n == "_ORDER_OBJ") v = o.FObjectName;
  else if (n == "_ORDER_ADDRESS") v = o.FAddress;
  else if (n == "_ORDER_PHONE") v = o.FPhones;
  else if (n == "_ORDER_REMARK") v = o.FRemark;
  else if (n == "_ORDER_DATE") v = o.FRegDate;
  else if (n == "_ORDER_FURNSYS") v = GetSystemName(o.FFurnSys);
  else if (n == "_ORDER_FURNCOLOR") v = GetColorName(o.FFurnColor);
  else if (n == "_ORDER_PROFSYS") v = GetProfSysName(o.FProfSys);
  else if (n == "_ORDER_PRICEGROUPNO") v = o.FPriceGroupNo;
  else if (n == "_ORDER_GETTOTALNDS") v = o.FTotalNDS;
  else if (n == "_ORDER_SHOWINCLUDENDS") v = o.FShowIncludingNDS;
  else if (n == "_ORDER_NDSTAX") v = FloatDecimal(o.FNDSTax);
  else if (n == "_ORDER_CURRENCY") v = GetCurrencyName(o.FCurrencyID);
  else return false;
  return true;
}

bool TDM_Report::PositionVariable(const std::string& n, TExprValue& v) const {
  const TkvfConstruction& p = *position_;
  if (n == "_POS_NO") v = p.FPosNo;
  else if (n == "_POS_NAME") v = p.FName;
  else if (n == "_POS_NUMBER") v = p.FNumber;
  else if (n == "_POS_OBJECTTYPE") v = static_cast<int>(p.FObjectType);
  else if (n == "_POS_NOTE") v = Joined(p.FNote, "\n");
  else if (n == "_POS_PROFSYS") v = GetProfSysName(p.FProfSys);
  else if (n == "_POS_FURNSYS") v = GetSystemName(p.FFurnSys);
  else if (n == "_POS_COLOR") v = GetColorName(p.FFurnColor);
  else return false;
  return true;
}

bool TDM_Report::SelectionVariable(const std::string& n, TExprValue& v) {
  TkvfOrderSelection& s = *selection_;
  if (n == "_SEL_NO") v = s.FSelectionNo;
  else if (n == "_SEL_DATE") v = s.FSelDate;
  else if (n == "_SEL_NAME") v = s.FSelName;
  else if (n == "_SEL_NOTE") v = Joined(s.FNote, "\n");
  else if (n == "_SEL_ORDERLIST") v = s.GetOrderList();
  else if (n == "_SEL_PRICEGROUPNO") v = s.FPriceGroupNo;
  else if (n == "_SEL_NDSTAX") v = FloatDecimal(s.FNDSTax);
  else if (n == "_SEL_CURRENCY") v = GetCurrencyName(s.FCurrencyID);
  else return false;
  return true;
}

bool TDM_Report::MaterialVariable(const std::string& n, TExprValue& v) const {
  if (!matList_ || matIndex_ < 0 || matIndex_ >= static_cast<int>(matList_->size())) return false;
  const TkvfMatListItem& line = (*matList_)[static_cast<size_t>(matIndex_)];
  if (n == "_OMS_ID") v = line.FArticle;
  else if (n == "_OMS_ARTICLE") v = CatalogField(line.FArticle, "Article");
  else if (n == "_OMS_PRODARTICLE") v = CatalogField(line.FArticle, "ProdArticle");
  else if (n == "_OMS_PRODARTICLE1") v = CatalogField(line.FArticle, "ProdArticle1");
  else if (n == "_OMS_PRODARTICLE2") v = CatalogField(line.FArticle, "ProdArticle2");
  else if (n == "_OMS_PRODARTICLE3") v = CatalogField(line.FArticle, "ProdArticle3");
  else if (n == "_OMS_NAME") v = GetArticleName(line.FArticle, false);  // an article the catalog lacks is an error
  else if (n == "_OMS_UNIT") v = GetArticleUnit(line.FArticle);
  else if (n == "_OMS_NUMBER") v = FloatDecimal(line.FNumber);
  else if (n == "_OMS_PRICE") v = line.FPrice.ToDouble();
  else if (n == "_OMS_COST") v = line.FCost.ToDouble();
  else return false;
  return true;
}

bool TDM_Report::ComplementVariable(const std::string& n, TExprValue& v) const {
  const TkvfFurnComp& c = *complement_;
  if (n == "_CFCS_FALZSIZE_WIDTH" || n == "_CFCS_FALZSIZE_HEIGHT") {
    if (!c.FFlugel) return true;  // no sash: the value stays as it was
    int w = 0, h = 0;
    c.FFlugel->GetSashSize(w, h);
    v = n == "_CFCS_FALZSIZE_WIDTH" ? w : h;
  } else if (n == "_CFCS_HANDLEHEIGHT") v = c.FFlugel ? c.FFlugel->GetHandleHeight() : 0;
  else if (n == "_CFCS_FURNSYS") v = GetSystemName(c.FFurnSys);
  else if (n == "_CFCS_PROFSYS") v = GetProfSysName(c.FProfSys);
  else if (n == "_CFCS_FURNCOLOR") v = GetColorName(c.FColor);
  else if (n == "_CFCS_COMPLECTNAME") v = GetComplectPrintName(c.FComplect).first;
  else if (n == "_CFCS_PRINTABLE") v = GetComplectPrintName(c.FComplect).second;
  else if (n == "_CFCS_PROPERTY") v = PropertyValues(c, true);
  else if (n == "_CFCS_ALLPROPERTY") v = PropertyValues(c, false);
  else return false;
  return true;
}

bool TDM_Report::ItemVariable(const std::string& n, TExprValue& v) const {
  if (itemIndex_ < 0 || itemIndex_ >= static_cast<int>(complement_->Items.size())) return false;
  const TkvfFurnItem& item = complement_->Items[static_cast<size_t>(itemIndex_)];
  static constexpr std::pair<const char*, const char*> kCatalogFields[] = {
      {"_FCIS_ARTICLE", "Article"},           {"_FCIS_PRODARTICLE", "ProdArticle"},
      {"_FCIS_PRODARTICLE1", "ProdArticle1"}, {"_FCIS_PRODARTICLE2", "ProdArticle2"},
      {"_FCIS_PRODARTICLE3", "ProdArticle3"}, {"_FCIS_NAME", "Name"},
      {"_FCIS_SHORTNAME", "ShortName"},       {"_FCIS_GOST", "GOST"},
      {"_FCIS_UNIT", "Unit"},                 {"_FCIS_PRINTABLE", "Printable"}};
  for (const auto& [key, field] : kCatalogFields)
    if (n == key) {
      v = CatalogField(item.FArticle, field);
      return true;
    }
  if (n == "_FCIS_INDEX") v = itemIndex_;
  else if (n == "_FCIS_ID") v = item.FArticle;
  else if (n == "_FCIS_SIDENO") v = item.FSideNo;
  else if (n == "_FCIS_PARENTCOMPLECT") v = item.FParentComplect;
  else if (n == "_FCIS_PARENTCOMPLECT_NAME") v = GetComplectName(item.FParentComplect);
  else if (n == "_FCIS_LENGTH") v = FloatDecimal(item.FLength);
  else if (n == "_FCIS_COUNT") v = item.FCount;
  else if (n == "_FCIS_HISTORY") v = item.FHistory;
  else if (n == "_FCIS_COMMENT") v = item.FComment;
  else return false;
  return true;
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
      for (size_t i = 0; i < named.size(); ++i) (*matList_)[i] = named[i].second;
    } else {
      std::sort(matList_->begin(), matList_->end(), [](const TkvfMatListItem& a, const TkvfMatListItem& b) {
        return Utf8ToCp1251(a.FArticle) < Utf8ToCp1251(b.FArticle);
      });
    }
  } catch (const EKvfError& e) {
    ShowError(e.what());  // the report goes on with the list as far as it got
  }
}

bool TDM_Report::CallFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value) {
  const std::string n = AnsiUpperCase(name);
  if (n.find("_INIT_") != std::string::npos) {
    if (n == "_INIT_ORDERMATLIST" || n == "_INIT_SELMATLIST") InitMatList(n == "_INIT_SELMATLIST", Eval(args, 0));
    value = std::string();
    return true;
  }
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
    TMoney amount;
    try {
      amount = args.empty() ? TMoney() : TMoney::FromDouble(args[0].Value().AsNumber());
    } catch (const EKvfError&) {
      amount = TMoney();
    }
    TCurrencyWords words;
    GetCurrencyWords(order_->FCurrencyID, words);
    value = MoneyToWords(words, amount, words.Dec);  // the fraction in the currency's own digits
    return true;
  }
  if (n == "_GETCATALOG_FIELDBYID") {
    const std::string id = Eval(args, 0), field = Eval(args, 1);
    TTable& t = DM().T_Catalog;
    value = std::string("???");
    if (!id.empty() && !field.empty() && t.HasField(field) && t.FindKey({id})) value = FromField(t.Value(field));
    return true;
  }
  if (n == "_GETCATALOG_FIELDLISTBYID" || n == "_GETSYSPROP_FIELDLISTBYID") {
    const std::string ids = Eval(args, 0), fields = Eval(args, 1);
    std::string separator = Eval(args, 2);
    if (separator.empty()) separator = "\r\n";
    if (ids.empty() || fields.empty()) {
      value = std::string("???");
      return true;
    }
    std::string result;
    const std::vector<std::string> idList = Split(ids), fieldList = Split(fields);
    if (n == "_GETCATALOG_FIELDLISTBYID") {
      TTable& t = DM().T_Catalog;
      for (size_t i = 0; i < idList.size(); ++i) {
        if (t.FindKey({idList[i]}))
          for (const std::string& f : fieldList) result += t.HasField(f) ? t.AsString(f) : f;
        if (i + 1 < idList.size()) result += separator;
      }
    } else {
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
    const std::string text = Eval(args, 0), from = Eval(args, 1), to = Eval(args, 2);
    value = text.empty() || from.empty() ? std::string() : ReplaceText(text, from, to, false);
    return true;
  }
  if (n == "_GETFURNITEM_FIELDBYID") {
    // The element of that identifier, or else the element the catalog's
    // article table assigns the article to (the element a workshop knows it by).
    // The answers are kept for the run: the catalog does not change under a
    // report, and the article table has no index on the article.
    const std::string id = Eval(args, 0), field = Eval(args, 1);
    const std::string key = id + '\x1f' + field;
    if (const auto it = furnItemCache_.find(key); it != furnItemCache_.end()) {
      value = it->second;
      return true;
    }
    value = std::string("???");
    TTable& items = DM().T_FrnItem;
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

void TDM_Report::BeforePrint(const TReportObject& object, TPreparedSketch* sketch) {
  if (!sketch || !SketchRecorder) return;
  try {
    sketch->recording = SketchRecorder(object.width, object.height, position_);
  } catch (...) {
    // a sketch that cannot be drawn stays unattached
  }
}

const std::vector<TBindingName>& BindingNames() {
  static const std::vector<TBindingName> names = {
      {"Фирма", "_KVF_FIRMNAME", "наименование фирмы"},
      {"Фирма", "_KVF_ADDRESS", "адрес"},
      {"Фирма", "_KVF_JUSTADDRESS", "юридический адрес"},
      {"Фирма", "_KVF_ZIPCODE", "индекс"},
      {"Фирма", "_KVF_PHONES", "телефоны одной строкой"},
      {"Фирма", "_KVF_PHONE_1", "телефон 1"},
      {"Фирма", "_KVF_PHONE_2", "телефон 2"},
      {"Фирма", "_KVF_PHONE_3", "телефон 3"},
      {"Фирма", "_KVF_FAX", "факс"},
      {"Фирма", "_KVF_EMAIL", "электронная почта"},
      {"Фирма", "_KVF_INTERNET", "сайт"},
      {"Фирма", "_KVF_INN", "ИНН"},
      {"Фирма", "_KVF_ACCOUNT", "расчетный счет"},
      {"Фирма", "_KVF_DIRECTOR", "руководитель"},
      {"Фирма", "_KVF_BOOKKEEPER", "бухгалтер"},
      {"Фирма", "_KVF_CONFIGNAME", "имя конфигурации"},
      {"Заказ", "_ORDER_NO", "номер заказа"},
      {"Заказ", "_ORDER_ALTNO", "дополнительный номер"},
      {"Заказ", "_ORDER_DATE", "дата регистрации"},
      {"Заказ", "_ORDER_CUSTOMER", "заказчик"},
      {"Заказ", "_ORDER_PHONE", "телефон заказчика"},
      {"Заказ", "_ORDER_OBJ", "объект"},
      {"Заказ", "_ORDER_ADDRESS", "адрес объекта"},
      {"Заказ", "_ORDER_REMARK", "примечание"},
      {"Заказ", "_ORDER_FURNSYS", "система фурнитуры"},
      {"Заказ", "_ORDER_FURNCOLOR", "цвет фурнитуры"},
      {"Заказ", "_ORDER_PROFSYS", "система профиля"},
      {"Заказ", "_ORDER_CURRENCY", "валюта"},
      {"Заказ", "_ORDER_PRICEGROUPNO", "ценовая группа"},
      {"Заказ", "_ORDER_NDSTAX", "ставка НДС, %"},
      {"Заказ", "_ORDER_GETTOTALNDS", "НДС на итог (да/нет)"},
      {"Заказ", "_ORDER_SHOWINCLUDENDS", "цены с НДС (да/нет)"},
      {"Позиция", "_POS_NO", "номер позиции"},
      {"Позиция", "_POS_NAME", "наименование"},
      {"Позиция", "_POS_NUMBER", "количество"},
      {"Позиция", "_POS_OBJECTTYPE", "вид: 0 окно, 1 дверь"},
      {"Позиция", "_POS_NOTE", "примечание"},
      {"Позиция", "_POS_PROFSYS", "система профиля"},
      {"Позиция", "_POS_FURNSYS", "система фурнитуры"},
      {"Позиция", "_POS_COLOR", "цвет фурнитуры"},
      {"Позиция", "_POS_ORDERNO", "номер заказа позиции выборки"},
      {"Выборка", "_SEL_NO", "номер выборки"},
      {"Выборка", "_SEL_DATE", "дата"},
      {"Выборка", "_SEL_NAME", "наименование"},
      {"Выборка", "_SEL_NOTE", "примечание"},
      {"Выборка", "_SEL_ORDERLIST", "список заказов"},
      {"Выборка", "_SEL_CURRENCY", "валюта"},
      {"Выборка", "_SEL_PRICEGROUPNO", "ценовая группа"},
      {"Выборка", "_SEL_NDSTAX", "ставка НДС, %"},
      {"Материалы", "_OMS_ID", "код"},
      {"Материалы", "_OMS_ARTICLE", "артикул"},
      {"Материалы", "_OMS_PRODARTICLE", "артикул изготовителя"},
      {"Материалы", "_OMS_PRODARTICLE1", "артикул изготовителя 1"},
      {"Материалы", "_OMS_PRODARTICLE2", "артикул изготовителя 2"},
      {"Материалы", "_OMS_PRODARTICLE3", "артикул изготовителя 3"},
      {"Материалы", "_OMS_NAME", "наименование"},
      {"Материалы", "_OMS_UNIT", "единица"},
      {"Материалы", "_OMS_NUMBER", "количество"},
      {"Материалы", "_OMS_PRICE", "цена"},
      {"Материалы", "_OMS_COST", "сумма"},
      {"Створка", "_CFCS_FALZSIZE_WIDTH", "ширина по фальцу, мм"},
      {"Створка", "_CFCS_FALZSIZE_HEIGHT", "высота по фальцу, мм"},
      {"Створка", "_CFCS_HANDLEHEIGHT", "высота ручки, мм"},
      {"Створка", "_CFCS_COMPLECTNAME", "комплект"},
      {"Створка", "_CFCS_PRINTABLE", "комплект печатается (да/нет)"},
      {"Створка", "_CFCS_FURNSYS", "система фурнитуры"},
      {"Створка", "_CFCS_PROFSYS", "система профиля"},
      {"Створка", "_CFCS_FURNCOLOR", "цвет"},
      {"Створка", "_CFCS_PROPERTY", "печатаемые свойства (ключи)"},
      {"Створка", "_CFCS_ALLPROPERTY", "все свойства (ключи)"},
      {"Фурнитура створки", "_FCIS_INDEX", "номер строки с 0"},
      {"Фурнитура створки", "_FCIS_ID", "код"},
      {"Фурнитура створки", "_FCIS_ARTICLE", "артикул"},
      {"Фурнитура створки", "_FCIS_PRODARTICLE", "артикул изготовителя"},
      {"Фурнитура створки", "_FCIS_PRODARTICLE1", "артикул изготовителя 1"},
      {"Фурнитура створки", "_FCIS_PRODARTICLE2", "артикул изготовителя 2"},
      {"Фурнитура створки", "_FCIS_PRODARTICLE3", "артикул изготовителя 3"},
      {"Фурнитура створки", "_FCIS_NAME", "наименование"},
      {"Фурнитура створки", "_FCIS_SHORTNAME", "краткое наименование"},
      {"Фурнитура створки", "_FCIS_GOST", "ГОСТ"},
      {"Фурнитура створки", "_FCIS_UNIT", "единица"},
      {"Фурнитура створки", "_FCIS_PRINTABLE", "печатается"},
      {"Фурнитура створки", "_FCIS_SIDENO", "сторона"},
      {"Фурнитура створки", "_FCIS_LENGTH", "длина, мм"},
      {"Фурнитура створки", "_FCIS_COUNT", "количество"},
      {"Фурнитура створки", "_FCIS_PARENTCOMPLECT", "комплект строки"},
      {"Фурнитура створки", "_FCIS_PARENTCOMPLECT_NAME", "наименование комплекта строки"},
      {"Фурнитура створки", "_FCIS_HISTORY", "история подбора"},
      {"Фурнитура створки", "_FCIS_COMMENT", "примечание"},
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

const std::vector<std::string>& BindingDatasets() {
  static const std::vector<std::string> datasets = {"frdOrderPosSpec", "frdSelPosSpec", "frdFrameFurnCompSpec",
                                                    "frdFurnCompItemSpec", "frdOrderMatList"};
  return datasets;
}

}  // namespace kvf
