/*
 * Moves an order's or a selection's particulars between the model object and a flat struct that a
 * dialog edits, and checks what the dialog may be closed with. PropsOf fills the struct as stored.
 * The Check functions come before Apply: each warns and returns false on the first problem it
 * finds. Apply writes the texts back trimmed and reports whether a setting that affects prices
 * changed. ApplyOrderProps also makes the order's technical choices the setup's defaults.
 */
#include "orders/order_properties.h"

#include <fmt/format.h>

#include "catalog/lookups.h"
#include "core/cp1251.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "engine/order.h"
#include "orders/registry.h"
#include "orders/registry_store.h"
#include "orders/selection.h"

namespace kvf {

// Texts are copied untrimmed. Trimming happens only when ApplyOrderProps writes them back.
TOrderProps PropsOf(const TkvfOrder& o) {
  TOrderProps p;
  p.orderNo = o.FOrderNo;
  p.altOrderNo = o.FAltOrderNo;
  p.customer = o.FCustomer;
  p.objectName = o.FObjectName;
  p.address = o.FAddress;
  p.phones = o.FPhones;
  p.remark = o.FRemark;
  p.regDate = o.FRegDate;
  p.regDateChecked = o.FRegDateChecked;
  p.furnSys = o.FFurnSys;
  p.profSys = o.FProfSys;
  p.furnColor = o.FFurnColor;
  p.innerColor = o.FInnerProfColor;
  p.outerColor = o.FOuterProfColor;
  p.handle = o.FHandle;
  p.material = o.FMaterial;
  p.falzType = o.FFalzType;
  p.dornType = o.FDornType;
  p.stulpType = o.FStulpType;
  p.flugelType = o.FFlugelType;
  p.nds = o.FNDSTax;
  p.rates = o.FCurrencyRates;
  p.currencyID = o.FCurrencyID;
  p.note = o.FNote;
  return p;
}

bool CheckOrderNumber(const std::string& orderNo, const std::string& original) {
  // The entered number is trimmed, but `original` is compared exactly as given.
  const std::string no = Trim(orderNo);
  if (no.empty()) {
    ShowWarning("Не указан номер заказа!");
    return false;
  }
  // The lookup is skipped for the number the dialog opened with, so an order keeps its own
  // registered number without being refused.
  if (no != original) {
    if (const auto date = FindRegisteredOrder(no)) {
      ShowWarning(fmt::format("Заказ с номером {} был зарегистрирован {}!\r\nУкажите другой номер заказа.", no,
                              FormatDate(*date)));
      return false;
    }
  }
  return true;
}

bool CheckRegistryLengths(const TOrderProps& p) {
  // The five registry columns are checked in this order. Only the first text that is too long is
  // warned about.
  for (const auto& [column, value] : {std::pair<const char*, const std::string*>{"No", &p.orderNo},
                                      {"Customer", &p.customer},
                                      {"Object", &p.objectName},
                                      {"Address", &p.address},
                                      {"Phone", &p.phones}}) {
    if (const auto problem = RegistryLengthProblem(column, Trim(*value))) {
      ShowWarning(*problem);
      return false;
    }
  }
  return true;
}

bool ApplyOrderProps(const TOrderProps& p, TkvfOrder& o, TkvfSetup& setup) {
  o.FOrderNo = Trim(p.orderNo);
  o.FAltOrderNo = Trim(p.altOrderNo);
  o.FCustomer = Trim(p.customer);
  o.FObjectName = Trim(p.objectName);
  o.FAddress = Trim(p.address);
  o.FPhones = Trim(p.phones);
  o.FRemark = Trim(p.remark);
  o.FRegDate = p.regDate;
  o.FRegDateChecked = p.regDateChecked;
  o.FNote = p.note;
  o.FFurnSys = p.furnSys;
  o.FProfSys = p.profSys;
  o.FFurnColor = p.furnColor;
  o.FInnerProfColor = p.innerColor;
  o.FOuterProfColor = p.outerColor;
  o.FHandle = p.handle;
  o.FMaterial = p.material;
  o.FFalzType = p.falzType;
  o.FDornType = p.dornType;
  o.FStulpType = p.stulpType;
  o.FFlugelType = p.flugelType;
  // The tax is compared before it is overwritten. A change of the rates alone never sets
  // priceChanged.
  bool priceChanged = o.FNDSTax != p.nds;
  o.FNDSTax = p.nds;
  o.FCurrencyRates = p.rates;
  if (o.FCurrencyID != p.currencyID) priceChanged = true;
  o.FCurrencyID = p.currencyID;
  // The order's choices become the values for new orders.
  setup.NDSTax = o.FNDSTax;
  // The props carry no price group, so the order's existing group becomes the default.
  setup.PriceGrpNo = o.FPriceGroupNo;
  setup.CurCurrency = o.FCurrencyID;
  setup.DefProfSys = o.FProfSys;
  setup.DefInnerProfColor = o.FInnerProfColor;
  setup.DefOuterProfColor = o.FOuterProfColor;
  setup.DefFurnSys = o.FFurnSys;
  setup.DefFurnColor = o.FFurnColor;
  setup.DefHandle = o.FHandle;
  setup.DefFalzType = o.FFalzType;
  setup.DefDornType = o.FDornType;
  setup.DefStulpFalzType = o.FStulpType;
  setup.DefFlugelType = o.FFlugelType;
  setup.DefMaterial = o.FMaterial;
  return priceChanged;
}

std::string HandleListFilter(const std::string& furnSys) {
  // For furnSys "215": system is 215 and 215 / 100 * 100 is 200, so the filter ends with
  // "(CommonGrp=215 or CommonGrp=200 or CommonGrp=0)".
  const int system = StrToIntOrZero(furnSys);
  return fmt::format("(Group={} or Group={} or Group={}) and Use={} and (CommonGrp={} or CommonGrp={} or CommonGrp={})",
                     30, 31, 32, 1, system, system / 100 * 100, 0);
}

TSelectionProps PropsOf(const TkvfOrderSelection& s) {
  TSelectionProps p;
  p.selectionNo = s.FSelectionNo;
  p.name = s.FSelName;
  p.date = s.FSelDate;
  p.priceGroupNo = s.FPriceGroupNo;
  p.roundMode = s.FRoundMode;
  p.nds = s.FNDSTax;
  p.rates = s.FCurrencyRates;
  p.currencyID = s.FCurrencyID;
  p.note = s.FNote;
  return p;
}

bool CheckSelectionNumber(const std::string& selectionNo) {
  // Only emptiness after trimming is checked. The registry is not consulted.
  if (!Trim(selectionNo).empty()) return true;
  ShowWarning("Не указан номер выборки!");
  return false;
}

bool ApplySelectionProps(const TSelectionProps& p, TkvfOrderSelection& s) {
  // Computed before any field is overwritten. The rates and the note are not compared.
  bool changed = s.FNDSTax != p.nds || s.FPriceGroupNo != p.priceGroupNo || s.FRoundMode != p.roundMode ||
                 s.FCurrencyID != p.currencyID;
  s.FSelectionNo = Trim(p.selectionNo);
  s.FSelName = Trim(p.name);
  s.FSelDate = p.date;
  s.FNote = p.note;
  s.FNDSTax = p.nds;
  s.FPriceGroupNo = p.priceGroupNo;
  // The stored mode is one byte: an int outside 0..255 is narrowed, e.g. 256 is stored as 0.
  s.FRoundMode = static_cast<uint8_t>(p.roundMode);
  s.FCurrencyRates = p.rates;
  s.FCurrencyID = p.currencyID;
  return changed;
}

}  // namespace kvf
