/*
 * Lookups that position a shared table of DM() on a key and read fields from its current row, so
 * each search moves that table's cursor for every other user of it. A missing key either raises
 * EKvfError or, with quiet or for the name getters, gives an empty or default value. Article
 * prices are converted through the document's currency rates and raised by a price-group
 * surcharge. Complect checks compare a sash's sides with the complect's FrnSide rows, and property
 * checks search FrnProp under a temporary filter.
 */
#include "catalog/lookups.h"

#include <array>
#include <cmath>
#include <fmt/format.h>

#include "storage/filter.h"
#include "catalog/dm.h"
#include "core/display_format.h"
#include "core/error.h"
#include "core/float_decimal.h"
#include "core/setup.h"
#include "core/geometry.h"

namespace kvf {
namespace {

[[noreturn]] void MissingArticle(const std::string& id, const char* what) {
  throw EKvfError(fmt::format("В каталоге отсутствуют данные для [{}]!\r\n(Поиск [{}] через [Код])", id, what));
}

// The int is widened to int64_t, the integer type the search values take.
bool LocateInt(TTable& table, const char* field, int value) { return table.Locate({field}, {int64_t{value}}); }

}  // namespace

bool LocateArticle(const std::string& id) {
  TTable& t = DM().T_Catalog;
  // a report reads several fields of one article in a row: no search when
  // the table already stands on it
  if (const auto* standing = std::get_if<std::string>(&t.Read("ID")); standing && !id.empty() && *standing == id)
    return true;
  return t.Locate({"ID"}, {id});
}

std::string GetProdArticle(const std::string& id, int mode, bool quiet) {
  if (!LocateArticle(id)) {
    if (quiet) return {};
    MissingArticle(id, "Артикул производителя");
  }
  TTable& t = DM().T_Catalog;
  switch (mode) {
    // Mode 0 picks ProdArticle2 when UseArticle is 2 and ProdArticle otherwise; modes 1–3 name
    // their field; any other mode gives empty text.
    case 0: return t.AsInteger("UseArticle") == 2 ? t.AsString("ProdArticle2") : t.AsString("ProdArticle");
    case 1: return t.AsString("ProdArticle");
    case 2: return t.AsString("ProdArticle2");
    case 3: return t.AsString("ProdArticle3");
    default: return {};
  }
}

TArticleData GetArticleData(const std::string& id, bool quiet) {
  if (!LocateArticle(id)) {
    if (quiet) return {};
    MissingArticle(id, "Артикул производителя");
  }
  TTable& t = DM().T_Catalog;
  return {t.AsString("ProdArticle"), t.AsString("ProdArticle2"), t.AsString("Name"), t.AsString("Unit")};
}

std::string GetArticleUnit(const std::string& id) {
  if (!LocateArticle(id)) MissingArticle(id, "Ед.изм");
  return DM().T_Catalog.AsString("Unit");
}

std::string GetArticleName(const std::string& id, bool quiet) {
  if (!LocateArticle(id)) {
    if (quiet) return {};
    MissingArticle(id, "Наименование");
  }
  return DM().T_Catalog.AsString("Name");
}

// The rate of a currency in the document's list; a currency the list lacks, or
// a negative rate, cannot price anything.
static double PricingRate(const TPricingContext& pricing, int currency) {
  // GetRate gives 0 without a list, -1 for a currency the list lacks, and otherwise the rate
  // rounded to 4 decimals. So with a list, a missing currency raises here, while without a list
  // the rate is 0.
  const double rate = GetRate(pricing.rates, currency);
  if (pricing.rates && IndexOfCurrency(pricing.rates, currency) < 0) {
    const std::string name = GetCurrencyName(currency);
    throw EKvfError(fmt::format("В списке курсов документа нет валюты [{}]!",
                                name.empty() ? std::to_string(currency) : fmt::format("{} ({})", name, currency)));
  }
  // A negative rate or a NaN or infinite one taken from the list raises here.
  if (rate < 0 || !std::isfinite(rate))
    throw EKvfError(fmt::format("Неверный курс валюты [{}] в списке курсов документа: {}", currency, rate));
  return rate;
}

TMoney GetArticlePrice(const std::string& id, bool quiet, const TPricingContext& pricing) {
  // The document currency is checked before the article search, so a bad rate list raises even for
  // a quiet lookup of a missing article.
  const double rc = PricingRate(pricing, pricing.currency);
  if (!LocateArticle(id)) {
    if (quiet) return {};
    MissingArticle(id, "Наименование");
  }
  TTable& t = DM().T_Catalog;
  const TMoney price = t.AsMoney("Price");
  const int currency = static_cast<int>(t.AsInteger("Currency"));
  const int group = static_cast<int>(t.AsInteger("PriceGrp"));
  const double ra = PricingRate(pricing, currency);
  // With no rate list rc is 0, so this raises after a successful search.
  if (rc == 0) throw EKvfError("Значение текущей валюты = 0!");
  // Example: price 100 in a currency at rate 2.5 and a document currency at 1.25 gives 100 × 2 =
  // 200; a group surcharge of 10 then makes it 220.
  TMoney converted = price * (ra / rc);
  if (group != 0) {
    // The surcharge is read from the group's column 0 (Reduce_1) and applied as a percentage.
    const double surcharge = GetPriceGroupSurcharge(group, 0);
    converted = converted * (1 + surcharge / 100);
  }
  return converted;
}

TFieldValue GetMaterialField(const std::string& id, const std::string& fieldName, bool quiet) {
  // An empty id or field name gives empty text without any search.
  if (id.empty() || fieldName.empty()) return std::string();
  if (!LocateArticle(id)) {
    if (quiet) return std::string();
    throw EKvfError(fmt::format("В каталоге не найден материал с кодом [{}]!", id));
  }
  TTable& t = DM().T_Catalog;
  // Only a field declared in the catalog is read; any other name gives empty text rather than an
  // error.
  if (!t.Def().FindDeclared(fieldName)) return std::string();
  return t.Value(fieldName);
}

bool IsVirtualArticle(const std::string& id) {
  if (id.empty() || !LocateArticle(id)) return false;
  // An empty id or a missing article counts as not virtual.
  return DM().T_Catalog.AsInteger("Virtual") == 1;
}

std::string GetCurrencyName(int id) {
  TTable& t = DM().T_Currency;
  return LocateInt(t, "ID", id) ? t.AsString("Name") : std::string();
}

int GetCurrencyDecimals(int id) {
  TTable& t = DM().T_Currency;
  // An unknown currency gets 2 decimals.
  return LocateInt(t, "ID", id) ? static_cast<int>(t.AsInteger("Dec")) : 2;
}

void GetCurrencyWords(int id, TCurrencyWords& words) {
  TTable& t = DM().T_Currency;
  // An unknown currency leaves every member of words as it was.
  if (!LocateInt(t, "ID", id)) return;
  words.Nominative = t.AsString("Nominative");
  words.Genitive = t.AsString("Genitive");
  words.GenitivePlural = t.AsString("GenitivePlural");
  words.Gender = static_cast<int>(t.AsInteger("Gender"));
  words.Dec = static_cast<int>(t.AsInteger("Dec"));
}

double GetRate(const TkvfCurrencyRates* list, int id) {
  if (!list) return 0;
  for (const TkvfCurrencyItem& item : *list)
    if (item.FCurrencyID == id) return RoundDecimals(item.FRate, 4);
  return -1;
}

int IndexOfCurrency(const TkvfCurrencyRates* list, int id) {
  if (!list) return -1;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].FCurrencyID == id) return static_cast<int>(i);
  return -1;
}

void LoadCurrencyRates(TkvfCurrencyRates& list) {
  list.clear();
  TTable& t = DM().T_Currency;
  for (t.First(); !t.Eof(); t.Next())
    list.push_back({static_cast<int32_t>(t.AsInteger("ID")), static_cast<float>(t.AsFloat("Value"))});
}

double GetPriceGroupSurcharge(int groupId, int column) {
  TTable& t = DM().T_PriceGrp;
  // An unknown group raises; GetArticlePrice asks only for a nonzero group.
  if (!LocateInt(t, "GroupID", groupId))
    throw EKvfError(fmt::format("В каталоге ценовых групп отсутствуют данные для группы [{}]!", groupId));
  // the names live as long as the program: a table knows a name read again by its address
  static const std::array<std::string, 10> kReduce = [] {
    std::array<std::string, 10> names;
    for (size_t i = 0; i < names.size(); ++i) names[i] = fmt::format("Reduce_{}", i + 1);
    return names;
  }();
  // Columns 0–9 use the cached names; any other column builds its name on each call, so column 12
  // reads Reduce_13.
  if (column >= 0 && static_cast<size_t>(column) < kReduce.size()) return t.AsFloat(kReduce[static_cast<size_t>(column)]);
  return t.AsFloat(fmt::format("Reduce_{}", column + 1));
}

// The search uses the table's key. The getters below fall back when it fails: group 0, color
// 16777215, image 0, and an empty print name with false.
bool FindComplect(const std::string& id) { return DM().T_FrnComp.FindKey({id}); }

std::string GetComplectName(const std::string& id) {
  if (!FindComplect(id))
    throw EKvfError(fmt::format("В БД комплектов фурнитур отсутствуют\r\nданные для комплекта [{}]", id));
  return DM().T_FrnComp.AsString("Name");
}

std::pair<bool, std::string> FindComplectName(const std::string& id) {
  if (!FindComplect(id)) return {false, {}};
  return {true, DM().T_FrnComp.AsString("Name")};
}

int GetComplectGroup(const std::string& id) {
  return FindComplect(id) ? static_cast<int>(DM().T_FrnComp.AsInteger("Group")) : 0;
}

int GetComplectColor(const std::string& id) {
  return FindComplect(id) ? static_cast<int>(DM().T_FrnComp.AsInteger("ScrColor")) : 16777215;
}

int GetComplectImage(const std::string& id) {
  return FindComplect(id) ? static_cast<int>(DM().T_FrnComp.AsInteger("Image")) : 0;
}

std::pair<std::string, bool> GetComplectPrintName(const std::string& id) {
  if (!FindComplect(id)) return {{}, false};
  TTable& t = DM().T_FrnComp;
  return {t.AsString("PrintName"), t.AsInteger("Printable") == 1};
}

int GetSideHandleDirect(const std::string& id, int side) {
  TTable& t = DM().T_FrnSide;
  // The search needs ID and side together; when no row matches, the result is 0.
  if (!t.Locate({"ID", "Side"}, {id, int64_t{side}})) return 0;
  return static_cast<int>(t.AsInteger("HandleDirect"));
}

std::optional<TPropertyChoice> ParsePropertyChoice(std::string_view entry) {
  const size_t eq = entry.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  // Text before the first '=' is the section and text after it the id, both through
  // StrToIntOrZero: "2=15" gives section 2, id 15; text without '=' gives nothing.
  return TPropertyChoice{StrToIntOrZero(std::string(entry.substr(0, eq))), StrToIntOrZero(std::string(entry.substr(eq + 1)))};
}

bool CheckPropKey(int propKey, const std::vector<std::string>& selection, int group) {
  TTable& prop = DM().T_FrnProp;
  // A property key with no rows in FrnProp places no limit on the choice.
  if (!prop.Locate({"PropKey"}, {int64_t{propKey}})) return true;
  for (const std::string& entry : selection) {
    const auto choice = ParsePropertyChoice(entry);
    // Entries that fail to parse or belong to another section are skipped.
    if (!choice || choice->section != group) continue;
    const int id = choice->id;
    if (prop.Locate({"PropKey", "ID"}, {int64_t{propKey}, int64_t{id}})) continue;
    // When the exact id is not listed, its block of ten is checked: id 37 looks at IDs 30–39. If
    // the key lists any id of that block, the choice fails; a block it does not list at all is
    // accepted. The filter ends with each pass of the loop.
    const int base = id / 10 * 10;
    TFilterScope scope(prop, fmt::format("PropKey = {} and ID >= {} and ID < {}", propKey, base, base + 10));
    if (!prop.IsEmpty()) return false;
  }
  return true;
}

bool ComplectFitsSides(const std::vector<TSideFit>* sides, const std::string& id) {
  // A null list of sides never fits.
  return sides && !ComplectSidesProblem(*sides, id);
}

std::optional<std::string> ComplectSidesProblem(const std::vector<TSideFit>& sides, const std::string& id) {
  TTable& t = DM().T_FrnSide;
  // The filter limits FrnSide to this complect's rows until the function returns, whichever return
  // it takes.
  TFilterScope scope(t, "ID=" + QuotedFilterValue(id));
  // The number of sides must match exactly; example: 4 sides against 3 rows fails here.
  if (t.RecordCount() != static_cast<int>(sides.size()))
    return fmt::format("у створки сторон {}, у комплекта {}", sides.size(), t.RecordCount());
  for (t.First(); !t.Eof(); t.Next()) {
    // Side numbers are 1-based, so row Side 4 for a three-sided sash gives i = 3 and is rejected.
    const int i = static_cast<int>(t.AsInteger("Side")) - 1;
    if (i < 0 || i >= static_cast<int>(sides.size())) return fmt::format("у комплекта нет стороны {} створки", i + 1);
    const int n = i + 1;
    const TSideFit& side = sides[static_cast<size_t>(i)];
    const int length = ScaleValue(side.chordLength, 10);
    const int radius = ScaleValue(side.radius, 10);
    const double angle = side.cornerAngle;
    // Checks run in the order length, angle, radius, then arc kinds; the first that fails gives
    // the message.
    if (length < t.AsInteger("MinSize"))
      return fmt::format("сторона {}: длина {} мм, у комплекта от {} мм", n, length, t.AsInteger("MinSize"));
    if (length > t.AsInteger("MaxSize"))
      return fmt::format("сторона {}: длина {} мм, у комплекта до {} мм", n, length, t.AsInteger("MaxSize"));
    if (angle < t.AsFloat("MinAngle") || angle > t.AsFloat("MaxAngle"))
      return fmt::format("сторона {}: угол {}°, у комплекта {}–{}°", n, FormatFloatDisplay(std::round(angle * 10) / 10),
                         FormatFloatDisplay(t.AsFloat("MinAngle")), FormatFloatDisplay(t.AsFloat("MaxAngle")));
    if (radius < t.AsInteger("MinRadius") || radius > t.AsInteger("MaxRadius"))
      return radius == 0 ? fmt::format("сторона {}: прямая, комплект только для арочной", n)
                         : fmt::format("сторона {}: радиус {} мм, у комплекта {}–{} мм", n, radius,
                                       t.AsInteger("MinRadius"), t.AsInteger("MaxRadius"));
    if (side.halfCircle && t.AsInteger("FullRadius") == 0)
      return fmt::format("сторона {}: полукруг, комплект не для полуциркульной арки", n);
    if (side.segmentArc && t.AsInteger("HalfRadius") == 0)
      return fmt::format("сторона {}: сегментная арка, комплект не для нее", n);
    if (side.elliptic && t.AsInteger("EllipseRadius") == 0)
      return fmt::format("сторона {}: эллиптическая арка, комплект не для нее", n);
  }
  return std::nullopt;
}

std::string GetSystemName(const std::string& id) {
  TTable& t = DM().T_SysList;
  return t.Locate({"ID"}, {id}) ? t.AsString("Name") : std::string();
}

int GetSystemCommonGrp(const std::string& id, bool quiet) {
  TTable& t = DM().T_SysList;
  if (!t.Locate({"ID"}, {id})) {
    if (quiet) return 0;
    throw EKvfError(fmt::format("В БД отсутствуют данные для системы [{}]!", id));
  }
  return static_cast<int>(t.AsInteger("CommonGrp"));
}

std::string GetSystemBaseColor(const std::string& id) {
  TTable& t = DM().T_SysList;
  // Unlike GetSystemName, this searches by the table's key with FindKey.
  return t.FindKey({id}) ? t.AsString("BaseColor") : std::string();
}

std::string GetProfSysName(const std::string& schlSysId) {
  TTable& t = DM().T_SysProf;
  return t.Locate({"SchlSysID"}, {schlSysId}) ? t.AsString("Name") : std::string();
}

void GetFalzParams(int id, int& falzLuft, int& falzSize, int& falzPos, bool quiet) {
  // Outputs are zeroed first, so a quiet miss leaves them at 0.
  falzLuft = falzSize = falzPos = 0;
  TTable& t = DM().T_FalzList;
  if (!LocateInt(t, "ID", id)) {
    if (quiet) return;
    throw EKvfError(fmt::format("В БД параметров фальца отсутствуют данные для кода [{}]!", id));
  }
  falzLuft = static_cast<int>(t.AsInteger("FalzLuft"));
  falzSize = static_cast<int>(t.AsInteger("FalzSize"));
  falzPos = static_cast<int>(t.AsInteger("FalzPos"));
}

void GetDornMass(int id, double& dornMass, bool quiet) {
  dornMass = 0;
  TTable& t = DM().T_DornList;
  if (!LocateInt(t, "ID", id)) {
    if (quiet) return;
    throw EKvfError(fmt::format("В БД параметров дорнмасса отсутствуют данные для кода [{}]!", id));
  }
  dornMass = t.AsFloat("DornMass");
}

void GetStulpType(int id, int& stulpType, bool quiet) {
  stulpType = 0;
  TTable& t = DM().T_StulpList;
  if (!LocateInt(t, "ID", id)) {
    if (quiet) return;
    throw EKvfError(fmt::format("В БД типов штульпа отсутствуют данные для кода [{}]!", id));
  }
  stulpType = static_cast<int>(t.AsInteger("StulpType"));
}

void GetOpenType(int id, int& openType, bool quiet) {
  openType = 0;
  TTable& t = DM().T_OpenList;
  if (!LocateInt(t, "ID", id)) {
    if (quiet) return;
    throw EKvfError(fmt::format("В БД типов открываний створок отсутствуют данные для кода [{}]!", id));
  }
  openType = static_cast<int>(t.AsInteger("OpenType"));
}

namespace {
// Used by the four ParamList.DB objects, each of which carries the ID-range filter set in TDM's
// constructor.
std::string ListName(TTable& t, int id) { return LocateInt(t, "ID", id) ? t.AsString("Name") : std::string(); }
}  // namespace

std::string GetFalzName(int id) { return ListName(DM().T_FalzList, id); }
std::string GetDornName(int id) { return ListName(DM().T_DornList, id); }
std::string GetStulpName(int id) { return ListName(DM().T_StulpList, id); }
std::string GetOpenName(int id) { return ListName(DM().T_OpenList, id); }

std::string GetColorName(const std::string& color) {
  // An empty color gives empty text without a search.
  if (color.empty()) return {};
  TTable& t = DM().T_Color;
  return t.Locate({"Color"}, {color}) ? t.AsString("Name") : std::string();
}

}  // namespace kvf
