/*
 * Expands a sash's fittings complement into article lines. CalcComplement gathers the sash,
 * position and order into a TCalcContext, checks the rebate and dorn values, and expands each
 * filled slot and each additional complect through ExpandComplect. Each set line that applies
 * picks an article with PickArticle and descends into its composite parts through ExpandComposite.
 * Three passes then append strike plates, colour accessories and accessories, zero lines are
 * dropped, and the list is sorted by article. When a required pick fails, the reason is read back
 * from the same condition data the query was built from.
 */
#include "engine/calc.h"

#include <algorithm>
#include <climits>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "storage/filter.h"
#include "catalog/dm.h"
#include "catalog/row_chooser.h"
#include "catalog/lookups.h"
#include "core/cp1251.h"
#include "core/display_format.h"
#include "core/error.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "engine/furn_comp.h"
#include "engine/order.h"

namespace kvf {
namespace {

// The derivation text of a fittings line: a line keeps it in debug mode only,
// so it is not made otherwise.
template <class... A>
std::string History(fmt::format_string<A...> text, A&&... args) {
  // Formats only in debug mode; otherwise it returns an empty string and nothing is formatted.
  return Setup().DebugMode ? fmt::format(text, std::forward<A>(args)...) : std::string();
}

// Several article rows pass for an element: the list of alternatives with
// each one's article, name and price in the document's currency; the table
// then stands on the row taken.
void TakeAlternative(TTable& art, const std::string& element, const TPricingContext& pricing) {
  // The chooser gets one row per article, and each row's bookmark is stored in the same order, so
  // the index the user picks maps straight back to a table row.
  TRowChoice choice;
  choice.caption = "Список артикулов";
  choice.text = "В документации присутствует несколько альтернативных вариантов. Выберите нужный элемент.";
  choice.titles = {"Артикул", "Наименование", "Цена"};
  choice.memoryKey = element;
  const int decimals = GetCurrencyDecimals(pricing.currency);
  std::vector<TBookmark> rows;
  for (art.First(); !art.Eof(); art.Next()) {
    const std::string id = art.AsString("CatalogID");
    std::string price;
    try {
      // A price is shown only for an article found in the catalog.
      if (LocateArticle(id)) price = FormatMoneyDisplay(GetArticlePrice(id, true, pricing), decimals, true);
    } catch (const EKvfError&) {  // no rate for its currency: the list shows no price, the calculation says why
    }
    choice.rows.push_back({id, GetArticleName(id, true), price});
    rows.push_back(art.GetBookmark());
  }
  const int taken = ChooseRow(choice);
  // A negative answer takes the first row.
  art.GotoBookmark(rows[static_cast<size_t>(taken < 0 ? 0 : taken)]);
}

constexpr const char* kM1 =
    "В БД наборов фурнитуры в комплекте [{}]\r\nсодержится элемент фурнитуры [{}],\r\nдля которого определена "
    "ссылка на артикул смежной штульповой створки.\r\nКомплект для смежной створки еще не определен. Установите "
    "сначала комплект на соседнюю створку!";
constexpr const char* kLengthHead =
    "В БД наборов фурнитуры в комплекте [{}]\r\nсодержится элемент фурнитуры [{}],\r\nдля которого определены "
    "условия установки, зависящие от\r\n";
constexpr const char* kCalcHead =
    "В БД наборов фурнитуры в комплекте [{}]\r\nсодержится элемент фурнитуры [{}],\r\nкоторый использует принцип "
    "расчета, зависящий от\r\n";

// Joins head and tail into one runtime format string whose two placeholders take the complect name
// n and the element name e.
std::string M(const char* head, const char* tail, const std::string& n, const std::string& e) {
  return fmt::format(fmt::runtime(std::string(head) + tail), n, e);
}

// Data errors of the calculation are thrown as EKvfError carrying the message.
[[noreturn]] void Fail(const std::string& message) { throw EKvfError(message); }

// Side and corner numbers are 1-based. A null sash, 0, or a number past the end fails the check.
bool ValidSide(const TkvfFlugel* sash, int n) { return sash && n >= 1 && n <= static_cast<int>(sash->FSides.size()); }
bool ValidCorner(const TkvfFlugel* sash, int n) { return sash && n >= 1 && n <= static_cast<int>(sash->FPoints.size()); }
// Takes a 1-based side number that ValidSide has already accepted.
const TkvfLine& Side(const TkvfFlugel* sash, int n) { return sash->FSides[static_cast<size_t>(n - 1)]; }

int I(TTable& t, const char* field) { return static_cast<int>(t.AsInteger(field)); }

// Range test of the rows: skip when max > 0 and max < v, or min > v.
bool OutOfRange(double min, double max, double v) { return (max > 0 && max < v) || min > v; }

// Multiplies in 64 bits, where two ints cannot overflow, and throws when the product leaves the
// int32 range. For example, 70000 × 40000 = 2.8e9 throws.
int CheckedMul(int64_t a, int64_t b) {
  const int64_t r = a * b;
  if (r > INT32_MAX || r < INT32_MIN) throw EKvfError("Целочисленное переполнение при расчете количества");
  return static_cast<int>(r);
}

// Condition 1 takes the outer profile colour and 2 the inner. Condition 3 takes the outer when
// OpenType is 1, otherwise the inner. Anything else takes the complect's own colour.
std::string ColorByCondition(int condition, const TCalcContext& ctx) {
  switch (condition) {
    case 1: return ctx.outerColor;
    case 2: return ctx.innerColor;
    case 3: return ctx.params.OpenType == 1 ? ctx.outerColor : ctx.innerColor;
    default: return ctx.compColor;
  }
}

// A zero mask, or one with bit 0 set, passes every astragal type. Otherwise the bit numbered by
// the type must be set: mask 8 passes only type 3. A type outside 0–30 fails, which keeps the
// shift within an int.
bool AstragalPasses(int bits, int astragalType) {
  if (bits == 0 || (bits & 1) != 0) return true;
  return astragalType >= 0 && astragalType < 31 && (bits & (1 << astragalType)) != 0;
}

// Strike-plate and accessory filter of a visited line.
std::string CompanionFilter(const TkvfFurnItem& line, int astragalType) {
  // Matches rows for the line's article whose astragal type, side and parent complect equal the
  // line's or are 0 / '', so 0 and the empty string act as wildcards.
  return fmt::format(
      "CatalogID = {} and (StulpType={} or StulpType={}) and (ItemSideNo={} or ItemSideNo={}) and "
      "(ItemComplectID={} or ItemComplectID='{}')",
      QuotedFilterValue(line.FArticle), astragalType, 0, line.FSideNo, 0, QuotedFilterValue(line.FParentComplect), "");
}

}  // namespace

// Rounds half away from zero in long double before printing. 0.125 to 2 decimals scales to 12.5,
// becomes 13, and prints "0.13"; -2.5 to 0 decimals prints "-3".
std::string FormatFixed(double value, int decimals) {
  const long double scale = std::pow(10.0L, decimals);
  long double scaled = std::fabs(static_cast<long double>(value)) * scale;
  scaled = std::floor(scaled + 0.5L);
  const long double rounded = (value < 0 ? -scaled : scaled) / scale;
  char buffer[400];  // the widest double in fixed notation with a few decimals
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(rounded),
                                     std::chars_format::fixed, decimals);
  // If to_chars reports an error, fmt formats the same rounded value instead.
  std::string text = written.ec == std::errc() ? std::string(buffer, written.ptr)
                                               : fmt::format("{:.{}f}", static_cast<double>(rounded), decimals);
  // A result made only of '-', '0' and '.' loses its sign: -0.001 to 2 decimals rounds to -0 and
  // prints "0.00".
  if (text.rfind("-0", 0) == 0 && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// Counts the ';'-separated whole-number thresholds at or below value. Empty or partly numeric
// tokens, out-of-range tokens and -1 are skipped. For "500;1000;-1;x" and a value of 800, the
// count is 1.
int CountScaleSteps(const std::string& scheme, double value) {
  int count = 0;
  for (int i = 1, n = CountTokens(scheme, ";"); i <= n; ++i) {
    const std::string token = GetToken(scheme, i, ";");
    char* end = nullptr;
    errno = 0;
    const long t = std::strtol(token.c_str(), &end, 10);
    if (token.empty() || *end != '\0' || errno == ERANGE) continue;
    if (t != -1 && t <= value) ++count;
  }
  return count;
}

bool CalcComplement(TkvfFurnComp* comp) {
  // A null complement gives false. Every other outcome is true or an exception.
  if (!comp) return false;
  TCalcContext ctx;
  ctx.comp = comp;
  ctx.sash = comp->FFlugel;
  ctx.position = ctx.sash->FConstruction;
  ctx.order = ctx.position ? ctx.position->FOrder : nullptr;
  // The neighbour sash is looked up only when there is a position and its sash layout is not 2.
  // Otherwise ctx.neighbour stays unset, and conditions that need it stop the calculation later.
  if (ctx.position && ctx.position->FSashLayout != 2) ctx.neighbour = ctx.sash->GetPartner();
  ctx.params.ProfWidth = ctx.position ? ctx.position->FProfWidth : 0;
  // The width complect elements are picked for: the position's, where the catalog asks for it.
  if (Setup().ProfWidthFromPosition)
    ctx.profWidth = ctx.position && ctx.position->FProfWidth > 0 ? ctx.position->FProfWidth : 100;
  ctx.params.ProfThickness = ctx.position ? ctx.position->FProfThickness : 0;
  if (ctx.position) {
    // The rebate, dorn and opening-type lookups run only with a position. Without one, the values
    // stay as they were and the checks below decide.
    GetFalzParams(ctx.position->FFalzType, ctx.params.FalzLuft, ctx.params.FalzSize, ctx.params.FalzPos, false);
    double dorn = 0;
    GetDornMass(ctx.sash->FDornType, dorn, false);
    ctx.params.DornMass = static_cast<float>(dorn);
    int openType = 0;
    GetOpenType(ctx.position->FFlugelType, openType, false);
    ctx.params.OpenType = static_cast<uint8_t>(openType);
  }
  // The negated test also rejects NaN, not only zero and negative values.
  if (!(ctx.params.DornMass > 0)) Fail("Не определена величина 'Дормасс'!");
  if (ctx.params.FalzLuft < 1 || ctx.params.FalzSize < 1 || ctx.params.FalzPos < 1)
    Fail(fmt::format("В документации не установлены\r\nпараметры фальца {}/{}-{}!", ctx.params.FalzLuft,
                     ctx.params.FalzSize, ctx.params.FalzPos));
  TTable& frnComp = DM().T_FrnComp;
  // Locate also leaves the cursor on the complect's row, which the direction read next relies on.
  if (!frnComp.Locate({"ID"}, {comp->FComplect}))
    Fail(fmt::format("Комплект фурнитуры [{}] не найден в документации!", comp->FComplect));
  ctx.direction = I(frnComp, "Direct");
  if (ctx.position && ctx.position->FSashLayout != 2) {
    GetStulpType(ctx.position->FStulpType, ctx.astragalType, false);
  } else {
    // Without a position, or with layout 2, the astragal type is 6 and no lookup is made.
    ctx.astragalType = 6;
  }
  int w = 0, h = 0;
  ctx.sash->GetSashSize(w, h);
  // ffb and ffh are the sash width and height passed through ScaleValue with 10. These are the
  // values the set lines' FFB/FFH ranges and the articles' size clauses compare against.
  ctx.ffb = ScaleValue(w, 10);
  ctx.ffh = ScaleValue(h, 10);
  if (ctx.order) {
    ctx.outerColor = ctx.order->FOuterProfColor;
    ctx.innerColor = ctx.order->FInnerProfColor;
  }
  ctx.compColor = comp->FColor;

  // Only slot 0, and only when it is filled, honours the user-set handle height. first turns false
  // after the first filled slot, so no later slot can pass it on.
  bool first = true;
  for (int slot = 0; slot < 7; ++slot) {
    const std::string id = comp->Slot(slot);
    if (id.empty()) continue;
    ExpandComplect(ctx, id, slot, first && slot == 0 ? comp->FUserDefineHeight : false);
    first = false;
  }
  // The list is taken by value, so the loop walks a snapshot even if FAddComplects changes during
  // expansion.
  const std::vector<std::string> additional = comp->FAddComplects;
  for (const std::string& id : additional) {
    if (id.empty()) continue;
    ExpandComplect(ctx, id, 0, false);
  }
  // Each pass visits only the lines present when it starts, and the passes run in this order.
  // Strike plates from the first pass therefore get colour accessories and accessories from the
  // later two, but no pass visits lines it added itself.
  StrikePlatePass(ctx);
  ColorAccessoryPass(ctx);
  AccessoryPass(ctx);
  // Lines whose count ended at zero are dropped before sorting.
  std::erase_if(comp->Items, [](const TkvfFurnItem& it) { return it.FCount == 0; });
  // in the order of the articles (Windows-1251 bytes), equal ones as they came:
  // the places are sorted and each line moved once
  std::vector<TkvfFurnItem>& items = comp->Items;
  // stable_sort over indices keeps lines with equal articles in the order they were added. Each
  // item is then moved once into the sorted vector.
  std::vector<uint32_t> order(items.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return CompareCp1251(items[a].FArticle, items[b].FArticle) < 0;
  });
  std::vector<TkvfFurnItem> sorted;
  sorted.reserve(items.size());
  for (const uint32_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
  return true;
}

namespace {

// The steps of a complect's set line, the line under the set's cursor; `n` the
// complect's name and `e` the element's for the messages.

// Whether the line applies to this sash: its property key, the neighbour's
// article it depends on, the sash's size, side lengths, radii, angle, astragal
// and the neighbour's sides.
bool SetLineApplies(const TCalcContext& ctx, TTable& set, int slot, const std::string& n, const std::string& e) {
  const TkvfFlugel* sash = ctx.sash;
  // The property key is tested first. A line that fails it is skipped without reading any other
  // condition.
  if (!CheckPropKey(I(set, "PropKey"), ctx.comp->FProperties, slot)) return false;
  const std::string useIfArt = set.AsString("UseIfArt");
  // A line tied to a neighbour's article needs the neighbour's complement already computed, or the
  // calculation stops. With that complement, the line applies only if the article is among the
  // neighbour's lines.
  if (!useIfArt.empty()) {
    if (!ctx.neighbour || !ctx.neighbour->FComplement) Fail(fmt::format(kM1, n, e));
    if (ctx.neighbour->FComplement->FindArticle(useIfArt) < 0) return false;
  }
  // OutOfRange treats a max of 0 as no upper limit. With min 40 and max 0, every ffb from 40 up
  // applies.
  if (OutOfRange(I(set, "FFBMin"), I(set, "FFBMax"), ctx.ffb)) return false;
  if (OutOfRange(I(set, "FFHMin"), I(set, "FFHMax"), ctx.ffh)) return false;

  struct TSideCondition {
    const char *no, *min, *max, *lastLine;
  };
  for (const TSideCondition& c : {TSideCondition{"FFL1No", "FFL1Min", "FFL1Max", "Номер 1-ой расчетной стороны в условиях определен неверно!"},
                                  TSideCondition{"FFL2No", "FFL2Min", "FFL2Max", "Номер 2-ой расчетной стороны в условиях определен неверно!"}}) {
    const int min = I(set, c.min), max = I(set, c.max);
    // Both bounds at zero switch the side condition off, so its side number is checked only when a
    // bound is set.
    if (min == 0 && max == 0) continue;
    const int no = I(set, c.no);
    if (!ValidSide(sash, no)) Fail(M(kLengthHead, "длины стороны, на которую он устанавливается.\r\n", n, e) + c.lastLine);
    if (OutOfRange(min, max, Side(sash, no).GetLength())) return false;
  }

  struct TRadiusCondition {
    const char *no, *min, *max, *type, *lastLine;
  };
  for (const TRadiusCondition& c :
       {TRadiusCondition{"FFR1No", "FFR1Min", "FFR1Max", "FFR1Type", "Номер 1-ой расчетной стороны в условиях определен неверно!"},
        TRadiusCondition{"FFR2No", "FFR2Min", "FFR2Max", "FFR2Type", "Номер 2-ой расчетной стороны в условиях определен неверно!"}}) {
    const int min = I(set, c.min), max = I(set, c.max), type = I(set, c.type);
    // A radius condition is active when a bound is set, or when its type is 2 or more even with
    // zero bounds.
    if (min == 0 && max == 0 && type < 2) continue;
    const int no = I(set, c.no);
    if (!ValidSide(sash, no)) Fail(M(kLengthHead, "радиуса стороны, на которую он устанавливается.\r\n", n, e) + c.lastLine);
    const TkvfLine& s = Side(sash, no);
    if (OutOfRange(min, max, ScaleValue(s.FRadius, 10))) return false;
    // A zero or odd type skips the shape test. An even type lists the allowed shapes as bits: 2
    // half circle, 4 segment arc, 8 elliptic. Type 6 passes a half circle or a segment arc.
    if (type != 0 && (type & 1) == 0) {
      const bool passes = (s.IsHalfCircle() && (type & 2)) || (s.IsSegmentArc() && (type & 4)) ||
                          (s.IsElliptic() && (type & 8));
      if (!passes) return false;
    }
  }

  // The angle bounds are read as floats. The corner number is 1-based here and 0-based for
  // GetCornerAngle.
  const double aMin = set.AsFloat("FFAMin"), aMax = set.AsFloat("FFAMax");
  if (aMin != 0 || aMax != 0) {
    const int no = I(set, "FFANo");
    if (!ValidCorner(sash, no))
      Fail(M(kLengthHead, "параметров угла, на который он устанавливается.\r\nНомер расчетного угла в условиях определен неверно!", n, e));
    if (OutOfRange(aMin, aMax, sash->GetCornerAngle(no - 1))) return false;
  }
  if (!AstragalPasses(I(set, "StulpType"), ctx.astragalType)) return false;

  // Limits on the neighbour's side lengths. A set limit with no neighbour sash stops the
  // calculation instead of skipping the line.
  for (const auto& [noField, minField, maxField] :
       {std::tuple{"FFL21No", "FFL21Min", "FFL21Max"}, std::tuple{"FFL22No", "FFL22Min", "FFL22Max"}}) {
    const int min = I(set, minField), max = I(set, maxField);
    if (min == 0 && max == 0) continue;
    if (!ctx.neighbour)
      Fail(M(kLengthHead, "длины стороны смежной створки.\r\nСмежная створка не установлена. Установите сначала створку.", n, e));
    const int no = I(set, noField);
    if (!ValidSide(ctx.neighbour, no))
      Fail(M(kLengthHead, "длины стороны смежной створки.\r\nНомер стороны смежной створки в условиях определен неверно!", n, e));
    if (OutOfRange(min, max, Side(ctx.neighbour, no).GetLength())) return false;
  }
  return true;
}

// The messages of a calculation side whose number the line gives wrong.
std::string BadCalcSide(int which, const std::string& n, const std::string& e) {
  return M(kCalcHead,
           which == 1 ? "параметров стороны, на которую он устанавливается.\r\nНомер 1-ой расчетной стороны определен неверно!"
                      : "параметров стороны, на которую он устанавливается.\r\nНомер 2-ой расчетной стороны определен неверно!",
           n, e);
}

// The lengths, radii and angle the line's article is picked by (its condition).
struct TPickMeasures {
  // A measure the line's condition does not use stays 0.
  double L1 = 0, L2 = 0, R1 = 0, R2 = 0, A = 0;
};
TPickMeasures PickMeasures(const TkvfFlugel* sash, TTable& set, int condition, const std::string& n, const std::string& e) {
  TPickMeasures m;
  // Conditions 4, 6, 8 and 10 read side 1 (length and radius), 5, 6, 9 and 10 read side 2, and 7
  // the angle. Any other condition reads nothing and checks no side number.
  if (condition == 4 || condition == 6 || condition == 8 || condition == 10) {
    const int no = I(set, "Side1No");
    if (!ValidSide(sash, no)) Fail(BadCalcSide(1, n, e));
    m.L1 = Side(sash, no).GetLength();
    m.R1 = ScaleValue(Side(sash, no).FRadius, 10);
  }
  if (condition == 5 || condition == 6 || condition == 9 || condition == 10) {
    const int no = I(set, "Side2No");
    if (!ValidSide(sash, no)) Fail(BadCalcSide(2, n, e));
    m.L2 = Side(sash, no).GetLength();
    m.R2 = ScaleValue(Side(sash, no).FRadius, 10);
  }
  if (condition == 7) {
    const int no = I(set, "AngleNo");
    if (!ValidCorner(sash, no))
      Fail(M(kCalcHead, "угла, на котором он устанавливается.\r\nНомер расчетного угла определен неверно!", n, e));
    m.A = sash->GetCornerAngle(no - 1);
  }
  return m;
}

// How many of the line's article: its number, or scaled by a size (a scheme
// of steps, or a step from a start).
int SetLineCount(const TCalcContext& ctx, TTable& set, const std::string& n, const std::string& e) {
  const int scaleCondition = I(set, "ScaleCondition");
  const int number = I(set, "Number");
  // A scale condition outside 1–4 leaves the count at Number.
  if (scaleCondition < 1 || scaleCondition > 4) return number;
  double v = 0;
  // 1 scales by the sash width (ffb), 2 by its height (ffh), and 3 and 4 by the length of side 1
  // or side 2.
  if (scaleCondition == 1) v = ctx.ffb;
  else if (scaleCondition == 2) v = ctx.ffh;
  else {
    const int no = I(set, scaleCondition == 3 ? "Side1No" : "Side2No");
    if (!ValidSide(ctx.sash, no)) Fail(BadCalcSide(scaleCondition == 3 ? 1 : 2, n, e));
    v = Side(ctx.sash, no).GetLength();
  }
  const std::string scheme = set.AsString("ScaleScheme");
  const int scaleNum = I(set, "ScaleNum");
  // In the scheme branch, each threshold reached adds ScaleNum on top of Number. Scheme
  // "500;1000", value 800, ScaleNum 2 and Number 1 give 1 × 2 + 1 = 3.
  if (!scheme.empty()) return CheckedMul(CountScaleSteps(scheme, v), scaleNum) + number;
  const int step = I(set, "ScaleStep");
  const int start = I(set, "ScaleStart");
  if (step < 1)
    Fail(fmt::format("В БД наборов фурнитуры в комплекте [{}]\r\nсодержится элемент фурнитуры [{}],\r\nимеющий "
                     "масштабирование и шаг равный нулю!", n, e));
  // Below the start, only Number counts.
  if (start > v) return number;
  // From the start on, one step counts at the start and one more per whole step beyond it, and
  // Number is multiplied too. Value 1250, start 500, step 300, Number 0, ScaleNum 1: 750 / 300 =
  // 2, then (2 + 0 + 1) × 1 = 3. Sash sizes are truncated; side lengths go through CascadeRound.
  const int64_t d = scaleCondition <= 2 ? static_cast<int64_t>(v) - start : CascadeRound(v - start);
  return CheckedMul(d / step + number + 1, scaleNum);
}

// The line's length by its formula (0 without one), never under its minimum.
double SetLineLength(TkvfFlugel* sash, TTable& set, const std::string& n, const std::string& e) {
  const std::string formula = set.AsString("LenFormula");
  // The length is 0 unless UseLen is 1 and a formula is given.
  if (set.AsInteger("UseLen") != 1 || formula.empty()) return 0;
  const double length = sash->EvalFormula(formula);
  const int minLen = I(set, "MinLen");
  // A length under MinLen stops the calculation, with the value shown to one decimal.
  if (minLen > length)
    Fail(fmt::format("В БД наборов фурнитуры в комплекте [{}]\r\nсодержится элемент фурнитуры [{}],\r\nимеющий "
                     "недопустимое расчетное значение длины {} (Мин. допустимая длина = {})!\r\n(Одна из "
                     "возможных причин - установлена недопустимая высота ручки при расчете тяги)",
                     n, e, FormatFixed(length, 1), minLen));
  return length;
}

// What an article pick of an element is asked from the sash and the row that
// names the element (a set line, or a part of a composite element).
TPickRequest PickRequestFrom(const TCalcContext& ctx, TTable& row, const std::string& element, const std::string& caption,
                             const std::string& color) {
  // Copies the context's direction, astragal type, profile width, weight and rebate parameters.
  // Pricing comes from the position, or is the default without one.
  TPickRequest req;
  req.element = element;
  req.caption = caption;
  req.profSys = ctx.comp->FProfSys;
  req.required = row.AsInteger("Required") == 1;
  req.alert = row.AsString("AlertIfNoArt");
  req.direction = ctx.direction;
  req.astragalType = ctx.astragalType;
  req.profWidth = ctx.profWidth;
  req.color = color;
  req.weight = ctx.weight;
  req.params = ctx.params;
  req.pricing = ctx.position ? ctx.position->Pricing() : TPricingContext{};
  return req;
}

// The same for a set line: also by its measures and condition, and whether
// the article gives the handle's height.
TPickRequest PickRequestOf(const TCalcContext& ctx, TTable& set, const std::string& item, const std::string& n,
                           int condition, const TPickMeasures& m, const std::string& color) {
  // kind is the set line's condition, and it selects the size clause that PickConditions puts
  // first.
  TPickRequest req = PickRequestFrom(ctx, set, item, n, color);
  req.defineHandleHeight = set.AsInteger("DefineHandleHeight") == 1;
  req.A = m.A;
  req.R2 = m.R2;
  req.R1 = m.R1;
  req.L2 = m.L2;
  req.L1 = m.L1;
  req.ffh = ctx.ffh;
  req.ffb = ctx.ffb;
  req.kind = condition;
  req.sash = ctx.sash;
  return req;
}

// The handle height an article gives goes onto the line's handle side (or the
// sash's first handle side), unless the user set the height.
void PlaceHandle(TkvfFlugel* sash, TTable& set, const std::string& complect, int handleHeight) {
  // HandleSideNo is 1-based. When it is 0 or out of range, the sash's first handle side is used,
  // and if that is out of range too, nothing is placed.
  int i = I(set, "HandleSideNo") - 1;
  if (i < 0 || i >= static_cast<int>(sash->FSides.size())) i = sash->FirstHandleSide();
  if (i >= 0 && i < static_cast<int>(sash->FSides.size()))
    sash->FSides[static_cast<size_t>(i)].SetHandle(handleHeight, GetSideHandleDirect(complect, i + 1));
}

}  // namespace

void ExpandComplect(TCalcContext& ctx, const std::string& complect, int slot, bool userDefineHeight) {
  TTable& frnComp = DM().T_FrnComp;
  // The complect row gives the name that every message below shows.
  if (!frnComp.Locate({"ID"}, {complect}))
    Fail(fmt::format("Комплект фурнитуры [{}] не найден в документации!", complect));
  const std::string n = frnComp.AsString("Name");
  // When the opening type is 2, a complect whose TFlugelAvailable is 0 may not be installed.
  if (ctx.params.OpenType == 2 && frnComp.AsInteger("TFlugelAvailable") == 0)
    Fail(fmt::format("Не допускается установка комплекта [{}] на T-образную створку!", complect));
  TTable& set = DM().T_FrnSet;
  // The set table is filtered to this complect's lines for the life of filter.
  TFilterScope filter(set, "ID = " + QuotedFilterValue(complect));
  for (set.First(); !set.Eof(); set.Next()) {
    const std::string e = set.AsString("ItemLookup");
    const std::string item = set.AsString("Item");
    if (item.empty())
      Fail(fmt::format("В БД наборов фурнитуры в комплекте\r\n[{}] содержится пустой элемент!", n));
    // An empty element stops the calculation even on a line that would not apply, because it is
    // checked first.
    if (!SetLineApplies(ctx, set, slot, n, e)) continue;
    const int condition = I(set, "Condition");
    const TPickMeasures measures = PickMeasures(ctx.sash, set, condition, n, e);
    const std::string color = ColorByCondition(I(set, "ColorCondition"), ctx);
    const int count = SetLineCount(ctx, set, n, e);
    const double length = SetLineLength(ctx.sash, set, n, e);
    TTable& frnItem = DM().T_FrnItem;
    // A virtual element adds no article of its own, only its parts below. An element missing from
    // the item table is not treated as virtual and is picked.
    const bool isVirtual = frnItem.Locate({"ID"}, {item}) && frnItem.AsInteger("Virtual") == 1;
    const int itemSideNo = I(set, "ItemSideNo");
    if (!isVirtual) {
      const TPickResult found = PickArticle(PickRequestOf(ctx, set, item, n, condition, measures, color));
      if (found.found) {
        // A user-set height leaves the sash's handle as it is.
        if (!userDefineHeight && found.handleHeight != 0) PlaceHandle(ctx.sash, set, complect, found.handleHeight);
        ctx.comp->AddItem(found.article, complect, itemSideNo, count, set.AsString("Note"), static_cast<float>(length),
                          Setup().DebugMode,
                          History("Комплект:{} -> Элемент:{} -> Артикул:{}", complect, item, found.article));
      }
    }
    // Composite parts are expanded whether or not the element itself found an article, with the
    // line's count and side.
    ExpandComposite(ctx, item, complect, count, slot, itemSideNo);
  }
}

namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& i : items) text += (text.empty() ? "" : ", ") + i;
  return text;
}

// A number as the reason shows it: whole where it is whole.
std::string Shown(double v) {
  // A whole value prints without decimals ("15"); any other value prints with two ("15.50").
  return v == std::floor(v) ? std::to_string(static_cast<long long>(v)) : FormatFixed(v, 2);
}

// What a row has for a check, in the check's unit ("430–629", "15", "P70").
std::string RowValue(TTable& art, const TPickCheck& check, int scale) {
  // Text checks show the raw field, single fields are scaled, and ranges show min–max. With a
  // scale above 1, the max covers its whole last step: min 43, max 62, scale 10 shows "430–629".
  if (!check.text.empty()) return art.AsString(check.field);
  const double min = art.AsFloat(check.field);
  if (!check.maxField) return Shown(min * scale);
  const double max = art.AsFloat(check.maxField);
  const double last = scale > 1 ? max * scale + scale - 1 : max;
  return min * scale == last ? Shown(last) : Shown(min * scale) + "–" + Shown(last);
}

bool Passes(TTable& art, const TPickCheck& check) {
  // A null field, or a null max of a range, never passes.
  if (art.IsNull(check.field) || (check.maxField && art.IsNull(check.maxField))) return false;
  if (!check.text.empty()) return art.AsString(check.field) == check.text;
  const double v = art.AsFloat(check.field);
  // An equality check also accepts orValue; the direction check uses it for 3.
  if (!check.maxField) return v == check.value || (check.orValue && v == *check.orValue);
  // A range passes when min ≤ value ≤ max.
  return v <= check.value && art.AsFloat(check.maxField) >= check.value;
}

}  // namespace

namespace {
// The current pick observer; an empty function means nothing observes.
TPickObserver g_pickObserver;
}  // namespace

// Scopes nest: each keeps the observer it replaced and restores it when destroyed, so they must
// end in reverse order of creation.
TPickObserverScope::TPickObserverScope(TPickObserver observer) : previous_(std::move(g_pickObserver)) {
  g_pickObserver = std::move(observer);
}
TPickObserverScope::~TPickObserverScope() { g_pickObserver = std::move(previous_); }

// For each catalog row of the element, the checks it fails, in words, plus a colour mismatch when
// both colours are set. A row that passes everything gets an empty list.
std::vector<TRowMisses> ElementRowMisses(const std::string& element, const std::vector<TPickCondition>& conditions,
                                         const std::string& color) {
  std::vector<TRowMisses> rows;
  TTable& art = DM().T_FrnArt;
  TFilterScope filter(art, "ID=" + QuotedFilterValue(element) + " ");
  for (art.First(); !art.Eof(); art.Next()) {
    TRowMisses row{art.AsString("CatalogID"), {}};
    for (const TPickCondition& cond : conditions)
      for (const TPickCheck& check : cond.checks) {
        if (Passes(art, check)) continue;
        // A condition with several checks names the field in brackets, so its two sizes are told
        // apart.
        const std::string unit = *cond.unit ? std::string(" ") + cond.unit : std::string();
        const std::string words = cond.checks.size() > 1 ? std::string(cond.words) + " (" + check.field + ")" : cond.words;
        const std::string value = !check.text.empty() ? check.text : Shown(check.value * cond.scale);
        row.misses.push_back(art.IsNull(check.field) ? fmt::format("{} {}{}: у артикула не задано", words, value, unit)
                                                     : fmt::format("{} {}{}: у артикула {}{}", words, value, unit,
                                                                   RowValue(art, check, cond.scale), unit));
      }
    const std::string rowColor = art.HasField("Color") ? art.AsString("Color") : std::string();
    if (!color.empty() && !rowColor.empty() && rowColor != color)
      row.misses.push_back(fmt::format("цвет {}: у артикула {}", color, rowColor));
    rows.push_back(std::move(row));
  }
  return rows;
}

// For an article-not-found error, the reason goes in front of the message; any other exception
// gives its text.
std::string ExplainedMessage(const std::exception& e) {
  if (const auto* missing = dynamic_cast<const EArticleNotFound*>(&e))
    return missing->Reason() + "\r\n\r\n" + missing->what();
  return e.what();
}

// Finds the catalog rows that miss the fewest checks and tells what they miss, each check once,
// alongside the values the element's rows do have.
std::string ArticleNotFoundReason(const std::string& element, const std::vector<TPickCondition>& conditions,
                                  const std::string& color) {
  TTable& art = DM().T_FrnArt;
  TFilterScope filter(art, "ID=" + QuotedFilterValue(element) + " ");
  struct TMiss {
    size_t condition, check;
  };
  std::vector<std::vector<TMiss>> misses;  // per row
  std::vector<std::string> colors;         // per row
  // values[c][k] collects each row's non-null value for check k of condition c.
  std::vector<std::vector<std::vector<std::string>>> values(conditions.size());
  for (art.First(); !art.Eof(); art.Next()) {
    std::vector<TMiss> row;
    for (size_t c = 0; c < conditions.size(); ++c) {
      values[c].resize(conditions[c].checks.size());
      for (size_t k = 0; k < conditions[c].checks.size(); ++k) {
        const TPickCheck& check = conditions[c].checks[k];
        if (!art.IsNull(check.field)) values[c][k].push_back(RowValue(art, check, conditions[c].scale));
        if (!Passes(art, check)) row.push_back({c, k});
      }
    }
    const std::string rowColor = art.HasField("Color") ? art.AsString("Color") : std::string();
    colors.push_back(rowColor);
    // A colour mismatch is recorded under the index one past the last condition, so it sorts after
    // every other check.
    if (!color.empty() && !rowColor.empty() && rowColor != color) row.push_back({conditions.size(), 0});
    misses.push_back(std::move(row));
  }
  if (misses.empty()) return "У элемента нет ни одного артикула в каталоге.";
  // Rows missing {width, colour} and {width} make fewest 1, so only the second row counts and only
  // the width is told.
  size_t fewest = misses.front().size();
  for (const auto& m : misses) fewest = std::min(fewest, m.size());
  // The conditions the nearest rows miss, each told once, in the order of the query.
  std::vector<std::pair<size_t, size_t>> told;
  for (const auto& m : misses)
    if (m.size() == fewest)
      for (const TMiss& x : m)
        if (std::find(told.begin(), told.end(), std::pair{x.condition, x.check}) == told.end())
          told.emplace_back(x.condition, x.check);
  // Sorting by condition and check index restores the order of the query.
  std::sort(told.begin(), told.end());
  std::string reason;
  for (const auto& [c, k] : told) {
    std::string text;
    if (c == conditions.size()) {
      std::vector<std::string> have;
      for (const std::string& rc : colors)
        if (!rc.empty() && std::find(have.begin(), have.end(), rc) == have.end()) have.push_back(rc);
      text = fmt::format("нет в цвете {}: у артикулов элемента есть {}", color, Joined(have));
    } else {
      const TPickCondition& cond = conditions[c];
      const TPickCheck& check = cond.checks[k];
      std::vector<std::string> have = values[c][k];
      std::sort(have.begin(), have.end());
      have.erase(std::unique(have.begin(), have.end()), have.end());
      // More than eight distinct values are cut to eight followed by "...".
      if (have.size() > 8) have.resize(8), have.push_back("...");
      const std::string unit = *cond.unit ? std::string(" ") + cond.unit : std::string();
      const std::string value =
          !check.text.empty() ? check.text : Shown(check.value * cond.scale);
      const std::string words = cond.checks.size() > 1 ? std::string(cond.words) + " (" + check.field + ")" : cond.words;
      text = have.empty() ? fmt::format("{} {}{}: у артикулов элемента это условие не задано", words, value, unit)
                          : fmt::format("{} {}{}: у артикулов элемента есть {}{}", words, value, unit, Joined(have), unit);
    }
    reason += (reason.empty() ? "" : "\r\n") + text;
  }
  // With several reasons, the list starts on a new line after the heading.
  return "Ни один артикул элемента не подходит: " + std::string(told.size() > 1 ? "\r\n" : "") + reason;
}

namespace {

// What the catalog says of an element: which of the request's values its
// articles are chosen by.
struct TElementChecks {
  bool dornMass, falzLuft, falzSize, falzPos, profSys, color, weight, thickness, profWidth, astragal, direction;
};

// Each flag is true only when the stored value is 1.
TElementChecks ElementChecks(TTable& item) {
  auto flag = [&](const char* field) { return item.AsInteger(field) == 1; };
  return {flag("HasDornMass"),    flag("HasFalzLuft"),    flag("HasFalzSize"),    flag("HasFalzPos"),
          flag("HasProfSys"),     flag("HasColor"),       flag("CheckWeight"),    flag("CheckThickness"),
          flag("CheckProfWidth"), flag("CheckStulpType"), flag("CheckDirect")};
}

// The conditions of the pick as data: each is rendered to the filter clause
// the catalog's query takes, and read back in words when nothing passes. The
// clauses are the catalog query's own text, spaces and all: the message of a
// failed pick shows them.
std::vector<TPickCondition> PickConditions(const TPickRequest& r, const TElementChecks& e) {
  std::vector<TPickCondition> conditions;
  // range checks a Min/Max pair of fields; equal compares one field.
  auto range = [](const char* min, const char* max, double value) { return TPickCheck{min, max, value, {}, {}}; };
  auto equal = [](const char* field, double value) { return TPickCheck{field, nullptr, value, {}, {}}; };
  auto part = [&](std::string clause, std::vector<TPickCheck> checks, const char* words, const char* unit,
                  int scale = 1, const char* joiner = "and ") {
    conditions.push_back({std::move(clause), joiner, std::move(checks), words, unit, scale});
  };
  // "Min <= v and Max >= v ", and the range check of it
  auto between = [](const char* min, const char* max, const std::string& v) {
    return fmt::format("{} <= {} and {} >= {} ", min, v, max, v);
  };
  // A size the element is chosen by: its clause, and its check with the
  // value as the clause writes it (made only for the sizes of the kind).
  struct TSize {
    std::string clause;
    TPickCheck check;
  };
  auto size = [&](const char* min, const char* max, const std::string& text) {
    // The check parses the same text written into the clause, so the explanation compares against
    // exactly the rounded value the query used.
    return TSize{between(min, max, text), range(min, max, std::stod(text))};
  };
  auto byB = [&] { return size("FFBMin", "FFBMax", std::to_string(r.ffb)); };
  auto byH = [&] { return size("FFHMin", "FFHMax", std::to_string(r.ffh)); };
  auto byL1 = [&] { return size("FFL1Min", "FFL1Max", FormatFixed(r.L1, 0)); };
  auto byL2 = [&] { return size("FFL2Min", "FFL2Max", FormatFixed(r.L2, 0)); };
  auto byR1 = [&] { return size("FFR1Min", "FFR1Max", FormatFixed(r.R1, 0)); };
  auto byR2 = [&] { return size("FFR2Min", "FFR2Max", FormatFixed(r.R2, 0)); };
  auto one = [&](const TSize& x, const char* words, const char* unit, int scale = 1) {
    part(x.clause, {x.check}, words, unit, scale);
  };
  auto two = [&](const TSize& x, const TSize& y, const char* words, const char* unit, int scale = 1) {
    part(x.clause + "and " + y.clause, {x.check, y.check}, words, unit, scale);
  };
  // the size the element is chosen by comes first
  switch (r.kind) {
    // kind is the set line's Condition. Kinds 1–3 are sash sizes shown ×10, and any other value
    // adds no size clause.
    case 1: one(byB(), "ширина створки по фальцу", "мм", 10); break;
    case 2: one(byH(), "высота створки по фальцу", "мм", 10); break;
    case 3: two(byB(), byH(), "размер створки по фальцу", "мм", 10); break;
    case 4: one(byL1(), "длина расчетной стороны 1", "мм"); break;
    case 5: one(byL2(), "длина расчетной стороны 2", "мм"); break;
    case 6: two(byL1(), byL2(), "длины расчетных сторон", "мм"); break;
    case 7: one(size("FFAMin", "FFAMax", FormatFixed(r.A, 2)), "угол", "°"); break;
    case 8: one(byR1(), "радиус 1", "мм"); break;
    case 9: one(byR2(), "радиус 2", "мм"); break;
    case 10: two(byR1(), byR2(), "радиусы", "мм"); break;
    default: break;
  }
  if (e.falzLuft)
    part(fmt::format("FalzLuft = {} ", r.params.FalzLuft), {equal("FalzLuft", r.params.FalzLuft)}, "фальцлюфт", "мм");
  if (e.falzSize)
    part(fmt::format("FalzSize = {} ", r.params.FalzSize), {equal("FalzSize", r.params.FalzSize)}, "размер фальца", "мм");
  if (e.falzPos)
    part(fmt::format("FalzPos = {} ", r.params.FalzPos), {equal("FalzPos", r.params.FalzPos)}, "положение фальца", "мм");
  // The weight is rounded to two decimals for both the clause and its check.
  if (e.weight) {
    const std::string w = FormatFixed(r.weight, 2);
    part("WeightMin <= " + w + " and  WeightMax >= " + w + " ", {range("WeightMin", "WeightMax", std::stod(w))},
         "вес створки", "кг");
  }
  if (e.dornMass) {
    const std::string d = FormatFixed(r.params.DornMass, 2);
    part(between("DornMassMin", "DornMassMax", d), {range("DornMassMin", "DornMassMax", std::stod(d))}, "дорнмасс", "мм");
  }
  // these two were joined with a blank more, which the message has always shown
  if (e.thickness) {
    const std::string t = FormatFixed(r.params.ProfThickness, 0);
    part(between("ThicknessMin", "ThicknessMax", t), {range("ThicknessMin", "ThicknessMax", std::stod(t))},
         "толщина профиля", "мм", 1, " and ");
  }
  if (e.profWidth) {
    const std::string w = FormatFixed(r.profWidth, 0);
    part(between("ProfWidthMin", "ProfWidthMax", w), {range("ProfWidthMin", "ProfWidthMax", std::stod(w))},
         "ширина профиля", "мм", 1, " and ");
  }
  if (e.profSys) {
    // An element chosen by strike-plate system needs one on the complect, or the calculation
    // stops.
    if (r.profSys.empty())
      Fail(fmt::format("Для комплекта фурнитуры [{}]\r\nне указана система ответных планок!", r.caption));
    part("ProfSys = " + QuotedFilterValue(r.profSys) + " ", {TPickCheck{"ProfSys", nullptr, 0, r.profSys, {}}},
         "система ответных планок", "");
  }
  if (e.astragal)
    part(fmt::format("StulpType = {} ", r.astragalType), {equal("StulpType", r.astragalType)}, "тип штульпа", "");
  // Direct 3 is accepted alongside the request's direction, and the check's orValue mirrors that.
  if (e.direction)
    part(fmt::format("(Direct = {} or Direct = {}) ", 3, r.direction),
         {TPickCheck{"Direct", nullptr, static_cast<double>(r.direction), {}, 3.0}}, "направление открывания", "");
  // The element clause has no check of its own and always comes last.
  part("ID=" + QuotedFilterValue(r.element) + " ", {}, "элемент", "");
  return conditions;
}

// A clause added to a filter after those before it.
void AddClause(std::string& filter, const std::string& clause, const char* joiner = "and ") {
  // The joiner goes only between clauses; the first clause is added as it is.
  if (!filter.empty()) filter += joiner;
  filter += clause;
}

// The handle's height an article does not give: half the size the element is chosen by.
int HandleHeightFromSize(const TPickRequest& r) {
  // Kinds 1, 2, 4 and 6, and 5 halve the width, height, side 1 and side 2 respectively; any other
  // kind gives 0.
  double v = 0;
  switch (r.kind) {
    case 1: v = r.ffb; break;
    case 2: v = r.ffh; break;
    case 4:
    case 6: v = r.L1; break;
    case 5: v = r.L2; break;
    default: v = 0; break;
  }
  return CascadeRound(v / 2);
}

}  // namespace

TPickResult PickArticle(const TPickRequest& r) {
  TPickResult result;
  TTable& art = DM().T_FrnArt;
  // An element with no catalog rows at all gives not found without a message, even when required,
  // and the observer is not called.
  if (!art.Locate({"ID"}, {r.element})) return result;
  TTable& item = DM().T_FrnItem;
  if (!item.Locate({"ID"}, {r.element}))
    Fail(fmt::format("Элемент фурнитуры [{}] не найден в документации!", r.element));
  const std::string name = item.AsString("Name");
  const TElementChecks checks = ElementChecks(item);
  const std::vector<TPickCondition> conditions = PickConditions(r, checks);
  // the article in the sash's colour, else one without a colour
  std::string f, colourless;
  for (const TPickCondition& c : conditions) AddClause(f, c.clause, c.joiner);
  // With a colour check, the query first asks for the sash colour. The colourless variant (Color =
  // '') is tried only when that finds nothing.
  if (checks.color) {
    colourless = f;
    AddClause(colourless, "Color = '' ");
    AddClause(f, "Color = " + QuotedFilterValue(r.color) + " ");
  }
  const bool hasColor = checks.color;
  {
    TFilterScope filter(art, f);
    if (art.IsEmpty() && hasColor) art.SetFilter(colourless);
    if (!art.IsEmpty()) {
      result.found = true;
      art.First();
      // Several matching rows let the user choose; a single row is taken directly.
      if (art.RecordCount() > 1) TakeAlternative(art, r.element, r.pricing);
      result.article = art.AsString("CatalogID");
      result.handleHeight = static_cast<int>(art.AsInteger("HandleHeight"));
    }
  }
  // The observer sees every pick that reached the query, found or not, before a missing required
  // article throws.
  if (g_pickObserver) g_pickObserver(r, conditions, hasColor ? r.color : std::string(), result);
  if (!result.found) {
    result.handleHeight = 0;
    if (r.required) {
      // A required element with its own alert fails with that text. Otherwise EArticleNotFound
      // carries the query text and the explained reason.
      if (!r.alert.empty()) Fail(r.alert);
      throw EArticleNotFound(fmt::format("В БД артикулов фурнитуры не найден подходящий\r\nартикул для элемента фурнитуры "
                                         "[{}]!\r\n\r\nИскомый запрос:\r\n{}",
                                         name, f),
                             ArticleNotFoundReason(r.element, conditions, hasColor ? r.color : std::string()));
    }
    return result;
  }
  if (result.article.empty())
    Fail(fmt::format("В БД артикулов фурнитуры найден пустой\r\nартикул для элемента фурнитуры [{}]!", name));
  // Only a line that defines the handle height keeps a height. A zero height on such a line is
  // derived from half the size.
  if (!r.defineHandleHeight) result.handleHeight = 0;
  else if (result.handleHeight == 0) result.handleHeight = HandleHeightFromSize(r);
  return result;
}

void ExpandComposite(TCalcContext& ctx, const std::string& element, const std::string& parentComplect, int count,
                     int slot, int sideNo) {
  TTable& itoi = DM().T_FrnItoI;
  // An element with no parts returns at once, which is how plain elements pass through.
  if (!itoi.Locate({"ID"}, {element})) return;
  TTable& item = DM().T_FrnItem;
  if (!item.Locate({"ID"}, {element})) Fail(fmt::format("Элемент фурнитуры [{}] не найден в документации!", element));
  const std::string n = item.AsString("Name");
  TFilterScope filter(itoi, "ID = " + QuotedFilterValue(element));
  for (itoi.First(); !itoi.Eof(); itoi.Next()) {
    const std::string sub = itoi.AsString("Item");
    if (sub.empty()) Fail(fmt::format("В составе составного элемента [{}] содержится пустой элемент!", n));
    // A part's own side number wins; 0 inherits the parent line's side.
    const int s = itoi.AsInteger("ItemSideNo") != 0 ? static_cast<int>(itoi.AsInteger("ItemSideNo")) : sideNo;
    if (!CheckPropKey(static_cast<int>(itoi.AsInteger("PropKey")), ctx.comp->FProperties, slot)) continue;
    if (!AstragalPasses(static_cast<int>(itoi.AsInteger("StulpType")), ctx.astragalType)) continue;
    const TPickRequest req =
        PickRequestFrom(ctx, itoi, sub, n, ColorByCondition(static_cast<int>(itoi.AsInteger("ColorCondition")), ctx));
    const int number = static_cast<int>(itoi.AsInteger("Number"));
    const std::string note = itoi.AsString("Note");
    const TPickResult found = PickArticle(req);
    // A part's count is the parent's count times the part's Number, overflow-checked. Parts carry
    // no length.
    if (found.found)
      ctx.comp->AddItem(found.article, parentComplect, s, CheckedMul(count, number), note, 0, Setup().DebugMode,
                        History("Комплект:{} -> Элемент:{} -> Элемент:{} -> Артикул:{}", parentComplect, element,
                                    sub, found.article));
  }
}

void StrikePlatePass(TCalcContext& ctx) {
  TkvfFurnComp& comp = *ctx.comp;
  TTable& schl = DM().T_FrnSchl;
  TTable& frnItem = DM().T_FrnItem;
  // Controls stay disabled during the pass, and the guard re-enables them on every exit,
  // exceptions included.
  schl.DisableControls();
  struct TEnable {
    TTable& t;
    ~TEnable() { t.EnableControls(); }
  } enable{schl};
  // n is fixed before the loop, so strike plates appended here are not visited again.
  const size_t n = comp.Items.size();
  for (size_t i = 0; i < n; ++i) {
    // The line is copied, since AddItem grows Items while the loop runs.
    const TkvfFurnItem line = comp.Items[i];
    if (!schl.Locate({"CatalogID"}, {line.FArticle})) continue;
    struct TRow {
      std::string item;
      int number;
    };
    std::vector<TRow> rows;
    {
      TFilterScope filter(schl, CompanionFilter(line, ctx.astragalType));
      for (schl.First(); !schl.Eof(); schl.Next()) {
        if (!CheckPropKey(static_cast<int>(schl.AsInteger("PropKey")), comp.FProperties, 0)) continue;
        rows.push_back({schl.AsString("Item"), static_cast<int>(schl.AsInteger("Number"))});
      }
    }
    for (const TRow& row : rows) {
      if (frnItem.Locate({"ID"}, {row.item})) {
        const int g = static_cast<int>(frnItem.AsInteger("CommonGrp"));
        // A nonzero common group limits the row to a furniture system. A group not a multiple of
        // 100 must equal the system number; a multiple of 100 must equal the system rounded down
        // to hundreds, so 1200 passes 1200–1299. A system that is not a whole int leaves k equal
        // to g, and the row passes.
        if (g != 0) {
          int k = g;
          const std::string sys = comp.FFurnSys;
          char* end = nullptr;
          errno = 0;
          const long parsed = std::strtol(sys.c_str(), &end, 10);
          if (!sys.empty() && *end == '\0' && errno != ERANGE && parsed >= INT_MIN && parsed <= INT_MAX)
            k = static_cast<int>(parsed);
          if (g % 100 != 0 ? g != k : (k / 100) * 100 != g) continue;
        }
      }
      // A strike-plate request is always required and leaves profile width and weight at 0 and the
      // size fields unset.
      TPickRequest req;
      req.element = row.item;
      req.caption = "Подбор ответных планок";
      req.profSys = comp.FProfSys;
      req.required = true;
      req.direction = ctx.direction;
      req.astragalType = ctx.astragalType;
      req.profWidth = 0;
      req.weight = 0;
      req.params = ctx.params;
      req.pricing = ctx.position ? ctx.position->Pricing() : TPricingContext{};
      const TPickResult found = PickArticle(req);
      // The count is the row's Number times the line's count: 2 per lock on a line of 3 gives 6.
      if (found.found)
        comp.AddItem(found.article, line.FParentComplect, line.FSideNo, CheckedMul(row.number, line.FCount),
                     line.FComment, 0, Setup().DebugMode,
                     History("{} -> Элемент:{} -> Артикул:{}", line.FHistory, row.item, found.article));
    }
  }
}

void ColorAccessoryPass(TCalcContext& ctx) {
  TkvfFurnComp& comp = *ctx.comp;
  TTable& abd = DM().T_FrnAbd;
  abd.DisableControls();
  struct TEnable {
    TTable& t;
    ~TEnable() { t.EnableControls(); }
  } enable{abd};
  const size_t n = comp.Items.size();
  for (size_t i = 0; i < n; ++i) {
    const TkvfFurnItem line = comp.Items[i];
    if (!abd.Locate({"CatalogID"}, {line.FArticle})) continue;
    std::vector<std::pair<std::string, int>> rows;
    {
      // Rows in the complect's colour are preferred; when there are none, colourless rows are
      // taken instead.
      TFilterScope filter(abd, fmt::format("CatalogID = {} and Color={} and (ItemSideNo={} or ItemSideNo={})",
                                           QuotedFilterValue(line.FArticle), QuotedFilterValue(comp.FColor),
                                           line.FSideNo, 0));
      if (abd.IsEmpty())
        abd.SetFilter(fmt::format("CatalogID = {} and Color='' and (ItemSideNo={} or ItemSideNo={})",
                                  QuotedFilterValue(line.FArticle), line.FSideNo, 0));
      for (abd.First(); !abd.Eof(); abd.Next())
        rows.emplace_back(abd.AsString("AccessoryID"), static_cast<int>(abd.AsInteger("Number")));
    }
    // Accessory IDs are added as they stand, without an article pick, counted as Number times the
    // line's count.
    for (const auto& [accessory, number] : rows)
      comp.AddItem(accessory, line.FParentComplect, line.FSideNo, CheckedMul(number, line.FCount), line.FComment, 0,
                   Setup().DebugMode, History("{} -> Артикул:{}", line.FHistory, accessory));
  }
}

void AccessoryPass(TCalcContext& ctx) {
  TkvfFurnComp& comp = *ctx.comp;
  TTable& dop = DM().T_FrnDop;
  dop.DisableControls();
  struct TEnable {
    TTable& t;
    ~TEnable() { t.EnableControls(); }
  } enable{dop};
  const size_t n = comp.Items.size();
  for (size_t i = 0; i < n; ++i) {
    const TkvfFurnItem line = comp.Items[i];
    if (!dop.Locate({"CatalogID"}, {line.FArticle})) continue;
    std::vector<std::pair<std::string, int>> rows;
    {
      // Uses the same companion filter as the strike plates, and the property key is checked with
      // slot 0.
      TFilterScope filter(dop, CompanionFilter(line, ctx.astragalType));
      for (dop.First(); !dop.Eof(); dop.Next()) {
        if (!CheckPropKey(static_cast<int>(dop.AsInteger("PropKey")), comp.FProperties, 0)) continue;
        rows.emplace_back(dop.AsString("AccessoryID"), static_cast<int>(dop.AsInteger("Number")));
      }
    }
    for (const auto& [accessory, number] : rows)
      comp.AddItem(accessory, line.FParentComplect, line.FSideNo, CheckedMul(number, line.FCount), line.FComment, 0,
                   Setup().DebugMode, History("{} -> Артикул:{}", line.FHistory, accessory));
  }
}

}  // namespace kvf
