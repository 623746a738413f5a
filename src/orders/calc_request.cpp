/*
 * Reads a JSON calculation request into the order header and into new positions that are not yet
 * part of the order. ReadCalcRequest fills the header through ReadOrder. For each entry it builds
 * a position with NewPosition, which reads the figure and sizes through ReadOutline and
 * CompleteOutline, and then reads the optional fittings with ReadChoice and ReadSashChoice. Every
 * object is read through a TJsonReader that is closed with Finish after its last field. Every
 * refusal raises EKvfError with a text that begins with the place of the faulty value, such as
 * "позиция 2 fittings sash1".
 */
#include "orders/calc_request.h"

#include <fmt/format.h>

#include "catalog/lookups.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/setup.h"
#include "orders/json_reader.h"

namespace kvf {
namespace {

// Reads one sash's fittings choice. A field the request leaves out keeps the value TkvfSashChoice
// starts with.
TkvfSashChoice ReadSashChoice(const TJson& j, const std::string& where) {
  TJsonReader r(j, where);
  TkvfSashChoice c;
  r.Take("FComplect", c.FComplect);
  r.Take("FHandle", c.FHandle);
  r.Take("FHinge", c.FHinge);
  r.Take("FLock", c.FLock);
  r.Take("FCylinder", c.FCylinder);
  r.Take("FDrive", c.FDrive);
  r.Take("FLatch", c.FLatch);
  r.Take("FUserDefineHeight", c.FUserDefineHeight);
  r.Take("FUserHandleHeight", c.FUserHandleHeight);
  r.Take("FDornType", c.FDornType);
  r.TakeLines("FProperties", c.FProperties);
  r.TakeLines("FAddComplects", c.FAddComplects);
  r.Finish();
  return c;
}

void ReadOrder(const TJson& j, TkvfOrder& order) {
  TJsonReader r(j, "заказ");
  // The defaults are set before any Take, so the request's fields override them; FRegDate, for
  // example, starts as today.
  order.FCreated1 = order.FCreated2 = Now();
  order.FRegDate = Today();
  const TkvfSetup& setup = Setup();
  order.FCurrencyID = setup.CurCurrency;
  order.FNDSTax = setup.NDSTax;
  order.FTotalNDS = setup.TotalNDS;
  order.FShowIncludingNDS = setup.ShowIncludingNDS;
  order.FPriceGroupNo = setup.PriceGrpNo;
  order.FMaterial = setup.DefMaterial;
  // If the setup's currency is missing from the catalog's rate table, the first currency in the
  // table is used instead. If the table is empty, the setup's currency id stays as it is.
  LoadCurrencyRates(order.FCurrencyRates);
  if (IndexOfCurrency(&order.FCurrencyRates, order.FCurrencyID) < 0 && !order.FCurrencyRates.empty())
    order.FCurrencyID = order.FCurrencyRates.front().FCurrencyID;
  r.Take("FOrderNo", order.FOrderNo);
  r.Take("FAltOrderNo", order.FAltOrderNo);
  r.Take("FCustomer", order.FCustomer);
  r.Take("FObjectName", order.FObjectName);
  r.Take("FAddress", order.FAddress);
  r.Take("FPhones", order.FPhones);
  r.Take("FRemark", order.FRemark);
  r.Take("FRegDate", order.FRegDate);
  r.Take("FProfSys", order.FProfSys);
  r.Take("FInnerProfColor", order.FInnerProfColor);
  r.Take("FOuterProfColor", order.FOuterProfColor);
  r.Take("FFurnSys", order.FFurnSys);
  r.Take("FFurnColor", order.FFurnColor);
  r.Take("FHandle", order.FHandle);
  r.Take("FMaterial", order.FMaterial);
  r.Take("FFalzType", order.FFalzType);
  r.Take("FDornType", order.FDornType);
  r.Take("FStulpType", order.FStulpType);
  r.Take("FFlugelType", order.FFlugelType);
  r.Take("FPriceGroupNo", order.FPriceGroupNo);
  r.Take("FNDSTax", order.FNDSTax);
  r.Take("FCurrencyID", order.FCurrencyID);
  r.TakeLines("FNote", order.FNote);
  r.Finish();
  // A currency the request names must exist in the rate table. With an empty table, any currency
  // id is accepted.
  if (!order.FCurrencyRates.empty() && IndexOfCurrency(&order.FCurrencyRates, order.FCurrencyID) < 0)
    throw EKvfError(fmt::format("заказ: FCurrencyID: валюты {} нет в таблице валют каталога", order.FCurrencyID));
}

[[noreturn]] void BadOutline(const std::string& where, const std::string& text) {
  throw EKvfError(fmt::format("{} outline: {}", where, text));
}

// X and Y are checked with Has before Take because CompleteOutline fills in a default only for an
// absent field, and an explicit 0 is not the same as an absent one. dornType is in-out: it arrives
// as the order's value and the outline's "dornType" may override it. A single R fills both R1 and
// R2.
TOutlineParams ReadOutline(const TJson& j, const std::string& where, int& dornType) {
  TJsonReader o(j, where + " outline");
  TOutlineParams params;
  o.Take("figure", params.Figure);
  o.Take("B", params.B);
  o.Take("H", params.H);
  const bool hasX = o.Has("X"), hasY = o.Has("Y");
  o.Take("X", params.X);
  o.Take("Y", params.Y);
  float radius = 0;
  o.Take("R", radius);
  o.Take("dornType", dornType);
  o.Finish();
  params.R1 = params.R2 = radius;
  return CompleteOutline(params, hasX, hasY, where);
}

// The position as the new-position dialog leaves it.
std::unique_ptr<TkvfConstruction> NewPosition(TkvfOrder& order, size_t index, TJsonReader& r, const std::string& where) {
  auto p = order.NewPosition();
  // The default number counts the positions already in the order plus this one's index in the
  // request. For example, 4 existing positions and index 0 give "005". The request's FPosNo, if
  // given, replaces it.
  p->FPosNo = fmt::format("{:03}", order.Positions.size() + index + 1);
  r.Take("FPosNo", p->FPosNo);
  r.Take("FName", p->FName);
  r.Take("FNumber", p->FNumber);
  if (p->FNumber <= 0) throw EKvfError(fmt::format("{}: FNumber (количество) должно быть больше нуля", where));
  r.TakeByte("FObjectType", p->FObjectType);
  // Only 0 (window) and 1 (door with threshold) are accepted.
  if (p->FObjectType > 1)
    throw EKvfError(fmt::format("{}: FObjectType {}: 0 — окно, 1 — дверь с порогом", where, p->FObjectType));
  r.TakeLines("FNote", p->FNote);
  // The position inherits the header's systems and types, so the outline is built with the order's
  // settings.
  p->FProfSys = order.FProfSys;
  p->FFurnSys = order.FFurnSys;
  p->FFurnColor = order.FFurnColor;
  p->FFalzType = order.FFalzType;
  p->FStulpType = order.FStulpType;
  p->FFlugelType = order.FFlugelType;
  const TJson* outline = r.Object("outline");
  if (!outline) throw EKvfError(fmt::format("{}: нет outline (фигура и размеры)", where));
  int dornType = order.FDornType;
  const TOutlineParams params = ReadOutline(*outline, where, dornType);
  // Figure 1 gives layout 1, figure 2 gives layout 0, and any other figure gives layout 2.
  // ReadChoice refuses sash2 for layout 2.
  p->FSashLayout = params.Figure == 1 ? 1 : params.Figure == 2 ? 0 : 2;
  p->BuildOutlines(params, dornType);
  return p;
}

TkvfFittingsChoice ReadChoice(const TJson& j, const std::string& where, const TkvfConstruction& p) {
  TJsonReader r(j, where);
  TkvfFittingsChoice c;
  r.Take("FFurnSys", c.FFurnSys);
  r.Take("FProfSys", c.FProfSys);
  r.Take("FFurnColor", c.FFurnColor);
  r.Take("FFalzType", c.FFalzType);
  r.Take("FStulpType", c.FStulpType);
  r.Take("FFlugelType", c.FFlugelType);
  r.Take("FProfWidth", c.FProfWidth);
  r.Take("FProfThickness", c.FProfThickness);
  if (const TJson* sash = r.Object("sash1")) c.sash1 = ReadSashChoice(*sash, where + " sash1");
  if (const TJson* sash = r.Object("sash2")) {
    if (p.FSashLayout == 2)
      throw EKvfError(fmt::format("{}: sash2 только для двухстворчатых фигур 1 и 2", where));
    c.sash2 = ReadSashChoice(*sash, where + " sash2");
  }
  r.Finish();
  return c;
}

}  // namespace

// For figures 1 and 2, missing values are filled in: B=1200 with no X gives X=600 and Y=600, and
// X=500 gives Y=700. Figures 3 and 4 take X=H/2 when X is absent. A field the figure does not use
// is accepted only when its value is 0.
TOutlineParams CompleteOutline(TOutlineParams params, bool hasX, bool hasY, const std::string& where) {
  const int f = params.Figure;
  if (f == 1 || f == 2) {
    if (!hasX) params.X = params.B / 2;
    if (!hasY) params.Y = params.B - params.X;
  } else {
    if (hasY && params.Y != 0) BadOutline(where, fmt::format("Y задается только для figure 1 и 2, а не для figure {}", f));
    if ((f == 3 || f == 4) && !hasX) params.X = params.H / 2;
    if (f != 3 && f != 4 && f != 7 && hasX && params.X != 0)
      BadOutline(where, fmt::format("X задается только для figure 1, 2, 3, 4 и 7, а не для figure {}", f));
  }
  // R is refused only for figures 0 to 6. A figure outside 0..7 passes this check and is left for
  // OutlineProblem to judge. R2 is then forced equal to R1.
  if (params.R1 != 0 && f != 7 && f >= 0 && f <= 7)
    BadOutline(where, fmt::format("R задается только для арки (figure 7), а не для figure {}", f));
  params.R2 = params.R1;
  if (const auto problem = OutlineProblem(params)) BadOutline(where, *problem);
  return params;
}

// A missing "order" object is read as an empty one, so the header keeps only the setup's defaults.
// The top-level reader is finished before the header is read.
TCalcRequest ReadCalcRequest(const TJson& request, TkvfOrder& order) {
  TJsonReader top(request, "запрос");
  TCalcRequest out;
  top.Take("debug", out.debug);
  const TJson* orderJson = top.Object("order");
  const TJson* positions = top.Array("positions");
  top.Finish();
  ReadOrder(orderJson ? *orderJson : TJson::object(), order);
  if (!positions || positions->empty()) throw EKvfError("запрос: positions: нет ни одной позиции");
  for (const TJson& pj : *positions) {
    TCalcRequestPosition p;
    // The label continues the order's numbering: with 2 positions already in the order, the
    // request's first position becomes "позиция 3".
    p.where = fmt::format("позиция {}", order.Positions.size() + out.positions.size() + 1);
    TJsonReader r(pj, p.where);
    p.position = NewPosition(order, out.positions.size(), r, p.where);
    const TJson* fittings = r.Object("fittings");
    // The position's reader is finished before its fittings are read, so its field errors are
    // reported before any fittings error.
    r.Finish();
    if (fittings) p.fittings = ReadChoice(*fittings, p.where + " fittings", *p.position);
    out.positions.push_back(std::move(p));
  }
  return out;
}

}  // namespace kvf
