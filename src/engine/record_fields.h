#pragma once
// The records of the order file as one list of fields each: the order's head,
// position, sash, side, complement, item and material line. Each list is
// walked by a visitor: the file's writer and reader (engine/record_file.h) and
// the JSON's builder, writer and reader (orders/order_json.cpp), so a field is
// named, typed and placed once. The list is in the order the file keeps; the
// JSON shows the members in the same order.
//
// A visitor V has the members
//   Str, Int (int32_t), Byte (uint8_t), Bool, Float (a 4-byte float), Date,
//   Money, Lines (name, field, kept);
//   Record(name, fill(V&)): a record inside a record (a JSON object, inline in the file);
//   Records(name, vector, minBytes, what, fill(element, V&)): a counted list;
//   Optional(name, unique_ptr, make(), fill(element, V&)): a record that may be
//   missing (a flag in the file, null in the JSON);
//   Fail(text): a record that contradicts itself;
//   kReads: whether it fills the fields (then `R` is not const).
// `R` is the record, const for the writers.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "engine/construction.h"
#include "engine/furn_comp.h"
#include "engine/order.h"
#include "engine/record_layout.h"

namespace kvf {

// Where a field is kept: in the file (perhaps from one layout on, or only in
// files older than one) and in the JSON.
struct TKept {
  bool TRecordLayout::*since = nullptr;  // in files of this layout and later
  bool TRecordLayout::*until = nullptr;  // only in files older than this layout
  bool file = true;
  bool json = true;
  bool InFile(const TRecordLayout& layout) const {
    return file && (!since || layout.*since) && (!until || !(layout.*until));
  }
};
inline constexpr TKept kKept{};
inline constexpr TKept kJsonOnly{nullptr, nullptr, false, true};
inline constexpr TKept kFileOnly{nullptr, nullptr, true, false};
constexpr TKept Since(bool TRecordLayout::*layout) { return {layout, nullptr, true, true}; }
constexpr TKept Until(bool TRecordLayout::*layout, bool json = true) { return {nullptr, layout, true, json}; }

// The smallest sizes of the counted records in the file, for the reader's
// check of a count against what is left (TSpecStream::ReadCount).
inline constexpr size_t kValueBytes = 16, kEmptyStrBytes = 4;

template <class V, class R>
void CurrencyRateFields(V& v, R& r) {
  v.Int("FCurrencyID", r.FCurrencyID, kKept);
  v.Float("FRate", r.FRate, kKept);
}

template <class V, class R>
void CurrencyRatesField(V& v, R& rates) {
  v.Records("FCurrencyRates", rates, 2 * kValueBytes, "курсы валют",
            [](auto& r, V& in) { CurrencyRateFields(in, r); });
}

template <class V, class R>
void ItemFields(V& v, R& i) {
  v.Str("FArticle", i.FArticle, kKept);
  v.Float("FLength", i.FLength, kKept);
  v.Int("FCount", i.FCount, kKept);
  v.Str("FHistory", i.FHistory, Since(&TRecordLayout::history));
  v.Str("FComment", i.FComment, Since(&TRecordLayout::comment));
  constexpr TKept current = Since(&TRecordLayout::current);
  v.Int("FSideNo", i.FSideNo, current);
  v.Int("FSpare1", i.FSpare1, current);
  v.Int("FSpare2", i.FSpare2, current);
  v.Int("FSpare3", i.FSpare3, current);
  v.Str("FParentComplect", i.FParentComplect, current);
}

template <class V, class R>
void ComplementFields(V& v, R& c) {
  v.Str("FFurnSys", c.FFurnSys, kKept);
  v.Str("FProfSys", c.FProfSys, kKept);
  v.Str("FColor", c.FColor, kKept);
  v.Str("FComplect", c.FComplect, kKept);
  v.Str("FHinge", c.FHinge, kKept);
  v.Str("FHandle", c.FHandle, kKept);
  v.Int("FUserHandleHeight", c.FUserHandleHeight, kKept);
  v.Bool("FUserDefineHeight", c.FUserDefineHeight, kKept);
  v.Str("FLock", c.FLock, kKept);
  v.Str("FCylinder", c.FCylinder, kKept);
  v.Str("FDrive", c.FDrive, kKept);
  v.Str("FLatch", c.FLatch, kKept);
  v.Int("FComplectImage", c.FComplectImage, kKept);
  v.Int("FHandleImage", c.FHandleImage, kKept);
  v.Int("FHingeImage", c.FHingeImage, kKept);
  v.Int("FDriveImage", c.FDriveImage, kKept);
  v.Int("FSpareImage", c.FSpareImage, kKept);
  v.Int("FHandleColor", c.FHandleColor, kKept);
  v.Int("FHingeColor", c.FHingeColor, kKept);
  v.Int("FDriveColor", c.FDriveColor, kKept);
  v.Int("FSpareColor", c.FSpareColor, kKept);
  v.Lines("FProperties", c.FProperties, kKept);
  v.Lines("FAddComplects", c.FAddComplects, kKept);
  v.Records("Items", c.Items, kEmptyStrBytes + 2 * kValueBytes, "элементы комплектации",
            [](auto& item, V& in) { ItemFields(in, item); });
}

template <class V, class R>
void MaterialFields(V& v, R& m) {
  v.Str("FArticle", m.FArticle, kKept);
  v.Float("FNumber", m.FNumber, kKept);
  v.Money("FBasePrice", m.FBasePrice, kKept);
  v.Float("FSpareFloat", m.FSpareFloat, kKept);
  v.Money("FDiscount", m.FDiscount, kKept);
  v.Money("FPrice", m.FPrice, kKept);
  v.Money("FCost", m.FCost, kKept);
}

template <class V, class R>
void SideFields(V& v, R& l) {
  v.Float("FRadius", l.FRadius, kKept);
  v.Float("FRadius2", l.FRadius2, kKept);
  v.Record("FCentre", [&](V& c) {
    c.Float("X", l.FCentre.X, kKept);
    c.Float("Y", l.FCentre.Y, kKept);
  });
  v.Bool("FOpenMark", l.FOpenMark, kKept);
  v.Int("FApexSide", l.FApexSide, kKept);
  v.Bool("FHandled", l.FHandled, kKept);
  v.Bool("FHinged", l.FHinged, kKept);
  v.Bool("FDriven", l.FDriven, kKept);
  v.Int("FHandleHeight", l.FHandleHeight, kKept);
  v.Record("FHandleMark", [&](V& m) {
    m.Int("X", l.FHandleMark.X, kKept);
    m.Int("Y", l.FHandleMark.Y, kKept);
  });
}

template <class V, class R>
void SashFields(V& v, R& sash) {
  v.Records("FPoints", sash.FPoints, 2 * kValueBytes, "точки", [](auto& p, V& in) {
    in.Int("FX", p.FX, kKept);
    in.Int("FY", p.FY, kKept);
  });
  v.Records("FSides", sash.FSides, 12 * kValueBytes, "стороны", [](auto& l, V& in) { SideFields(in, l); });
  if constexpr (V::kReads) {
    if (sash.FSides.size() != sash.FPoints.size())
      v.Fail(fmt::format("Число сторон створки ({}) не равно числу точек ({})", sash.FSides.size(),
                         sash.FPoints.size()));
    sash.LinkSides();
  }
  v.Int("FDornType", sash.FDornType, Since(&TRecordLayout::sashDorn));
  v.Optional(
      "FComplement", sash.FComplement,
      [&] {  // only readers make one
        std::unique_ptr<TkvfFurnComp> made;
        if constexpr (V::kReads) made = std::make_unique<TkvfFurnComp>(&sash);
        return made;
      },
      [](auto& c, V& in) { ComplementFields(in, c); });
  v.Records("FMatList", sash.FMatList, kEmptyStrBytes + 6 * kValueBytes, "материалы",
            [](auto& m, V& in) { MaterialFields(in, m); });
}

template <class V, class R>
void PositionFields(V& v, R& p) {
  v.Bool("FIncluded", p.FIncluded, kKept);
  v.Str("FPosNo", p.FPosNo, kKept);
  v.Str("FName", p.FName, kKept);
  v.Int("FNumber", p.FNumber, kKept);
  v.Byte("FObjectType", p.FObjectType, kKept);
  v.Str("FFurnSys", p.FFurnSys, kKept);
  v.Str("FProfSys", p.FProfSys, kKept);
  v.Str("FFurnColor", p.FFurnColor, kKept);
  // Files before the four type integers keep two texts here that nothing reads;
  // files before the sash's backset type keep one type for both sashes.
  std::string legacy1, legacy2;
  int32_t positionDorn = 0;
  v.Str("", legacy1, Until(&TRecordLayout::types, false));
  v.Str("", legacy2, Until(&TRecordLayout::types, false));
  v.Int("FFalzType", p.FFalzType, kKept);
  v.Int("", positionDorn, Until(&TRecordLayout::sashDorn, false));
  v.Int("FStulpType", p.FStulpType, kKept);
  v.Int("FFlugelType", p.FFlugelType, kJsonOnly);  // beside the other types in the JSON
  v.Float("FProfWidth", p.FProfWidth, kKept);
  v.Float("FProfThickness", p.FProfThickness, kKept);
  v.Int("FFlugelType", p.FFlugelType, kFileOnly);  // after the profile's sizes in the file
  v.Money("FPrice", p.FPrice, kKept);
  v.Lines("FNote", p.FNote, kKept);
  v.Byte("FSashLayout", p.FSashLayout, kKept);
  v.Record("FFlugel1", [&](V& s) { SashFields(s, *p.FFlugel1); });
  v.Record("FFlugel2", [&](V& s) { SashFields(s, *p.FFlugel2); });
  if constexpr (V::kReads) {
    if (v.Reads(Until(&TRecordLayout::sashDorn, false))) p.FFlugel1->FDornType = p.FFlugel2->FDornType = positionDorn;
  }
}

// The members both documents start with: their header text and version label
// (in the file checked and written by the document's reader and writer, see
// ReadDocumentHead) and the reserved values and creation dates.
template <class V, class R>
void DocumentHeadFields(V& v, R& d) {
  v.Str("FHeader", d.FHeader, kJsonOnly);
  v.Str("FVersion", d.FVersion, kJsonOnly);
  v.Int("FReserved1", d.FReserved1, kKept);
  v.Int("FReserved2", d.FReserved2, kKept);
  v.Date("FCreated1", d.FCreated1, kKept);
  v.Date("FCreated2", d.FCreated2, kKept);
  v.Int("FReserved3", d.FReserved3, kKept);
}

// The order's own members, without its positions.
template <class V, class R>
void OrderHeadFields(V& v, R& o) {
  DocumentHeadFields(v, o);
  v.Str("FOrderNo", o.FOrderNo, kKept);
  v.Str("FAltOrderNo", o.FAltOrderNo, kKept);
  v.Str("FCustomer", o.FCustomer, kKept);
  v.Str("FObjectName", o.FObjectName, kKept);
  v.Str("FAddress", o.FAddress, kKept);
  v.Str("FPhones", o.FPhones, kKept);
  v.Str("FRemark", o.FRemark, kKept);
  v.Date("FRegDate", o.FRegDate, kKept);
  v.Bool("FRegDateChecked", o.FRegDateChecked, kKept);
  v.Str("FProfSys", o.FProfSys, kKept);
  v.Str("FInnerProfColor", o.FInnerProfColor, kKept);
  v.Str("FOuterProfColor", o.FOuterProfColor, kKept);
  v.Str("FFurnSys", o.FFurnSys, kKept);
  v.Str("FFurnColor", o.FFurnColor, kKept);
  v.Str("FHandle", o.FHandle, kKept);
  // files before the four type integers keep two texts in their place
  v.Str("FLegacyText1", o.FLegacyText1, Until(&TRecordLayout::types));
  v.Str("FLegacyText2", o.FLegacyText2, Until(&TRecordLayout::types));
  v.Int("FMaterial", o.FMaterial, kJsonOnly);
  constexpr TKept types = Since(&TRecordLayout::types);
  v.Int("FFalzType", o.FFalzType, types);
  v.Int("FDornType", o.FDornType, types);
  v.Int("FStulpType", o.FStulpType, types);
  v.Int("FFlugelType", o.FFlugelType, types);
  v.Int("FPriceGroupNo", o.FPriceGroupNo, kKept);
  v.Float("FNDSTax", o.FNDSTax, kKept);
  v.Bool("FTotalNDS", o.FTotalNDS, kKept);
  v.Bool("FShowIncludingNDS", o.FShowIncludingNDS, kKept);
  CurrencyRatesField(v, o.FCurrencyRates);
  v.Int("FCurrencyID", o.FCurrencyID, kKept);
  v.Lines("FNote", o.FNote, kKept);
}

}  // namespace kvf
