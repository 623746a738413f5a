#pragma once
// The selection file's records as field lists (see engine/record_fields.h):
// the selection's own members and its items, for the file and the JSON.
#include "engine/record_fields.h"
#include "orders/selection.h"

namespace kvf {

template <class V, class R>
void SelectionItemFields(V& v, R& i) {
  v.Bool("FIncluded", i.FIncluded, kKept);
  v.Str("FOrderNo", i.FOrderNo, kKept);
  v.Str("FPosNo", i.FPosNo, kKept);
  v.Float("FWidth", i.FWidth, kKept);
  v.Float("FHeight", i.FHeight, kKept);
  v.Int("FNumber", i.FNumber, kKept);
  v.Str("FName", i.FName, kKept);
  v.Str("FOrderFile", i.FOrderFile, kKept);
}

template <class V, class R>
void SelectionFields(V& v, R& s) {
  DocumentHeadFields(v, s);
  v.Str("FSelectionNo", s.FSelectionNo, kKept);
  v.Date("FSelDate", s.FSelDate, kKept);
  v.Str("FSelName", s.FSelName, kKept);
  CurrencyRatesField(v, s.FCurrencyRates);
  v.Int("FCurrencyID", s.FCurrencyID, kKept);
  v.Int("FPriceGroupNo", s.FPriceGroupNo, kKept);
  v.Float("FNDSTax", s.FNDSTax, kKept);
  v.Byte("FRoundMode", s.FRoundMode, kKept);
  v.Lines("FNote", s.FNote, kKept);
  v.Records("Items", s.Items, 4 * kValueBytes + 4 * kEmptyStrBytes, "позиции выборки", [&](auto& item, V& in) {
    if constexpr (V::kReads) item.FOwner = &s;
    SelectionItemFields(in, item);
  });
}

}  // namespace kvf
