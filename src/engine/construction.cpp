/*
 * Models a window position as one or two sashes whose outlines are polygons in tenths of a
 * millimetre, each side running from one point to the next and optionally bent into an arc.
 * OutlineProblem checks the millimetre outline parameters, BuildOutlines turns them into points
 * and OutlineParamsOf reads them back. Extents, sizes and side lengths derive from the points, and
 * TSashFormulaHost exposes them to the catalog's length formulas. Fittings hang on each sash as a
 * TkvfFurnComp; a passive sash loses its fittings when the active one has none or another system.
 */
#include "engine/construction.h"

#include <cmath>
#include <fmt/format.h>

#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/expression.h"
#include "engine/furn_comp.h"
#include "engine/order.h"

namespace kvf {
namespace {

// A point replaces an extreme only when it lies at least 0.01 further out, so among near-equal
// points the first one seen is kept.
void Offer(TFloatPoint p, TFloatPoint& left, TFloatPoint& top, TFloatPoint& right, TFloatPoint& bottom) {
  if (static_cast<double>(p.X) - left.X <= -0.01) left = p;
  if (static_cast<double>(p.Y) - top.Y <= -0.01) top = p;
  if (static_cast<double>(p.X) - right.X >= 0.01) right = p;
  if (static_cast<double>(p.Y) - bottom.Y >= 0.01) bottom = p;
}

// Names and functions of the catalog's length formulas over one sash.
class TSashFormulaHost : public TExprHost {
 public:
  explicit TSashFormulaHost(TkvfFlugel& sash) : sash_(sash) {}

  // Sizes are read from the current outline on each lookup. Any other name reads as 0 and still
  // counts as known, so a misspelt variable yields 0 rather than an error.
  bool GetVariable(const std::string& name, TExprValue& value) override {
    int w = 0, h = 0;
    sash_.GetSashSize(w, h);
    if (name == "FН" || name == "FFН" || name == "FRH") value = h;        // the last letter is the Cyrillic En
    else if (name == "FB" || name == "FFB" || name == "FRB") value = w;
    else value = 0;
    return true;
  }

  bool CallFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value) override {
    const std::string upper = AnsiUpperCase(name);
    // The first argument is the 1-based side number, truncated toward zero, so FL(2.7) reads side
    // 2; a missing, zero or too large number leaves 0.
    const int n = args.empty() ? 0 : static_cast<int>(std::trunc(args[0].Value().AsNumber()));
    value = 0;
    auto side = [](const TkvfFlugel* s, int number) -> const TkvfLine* {
      if (!s || number < 1 || number > static_cast<int>(s->FSides.size())) return nullptr;
      return &s->FSides[static_cast<size_t>(number - 1)];
    };
    if (upper == "FFL" || upper == "FL") {
      if (const TkvfLine* l = side(&sash_, n)) {
        const double length = l->GetLength();
        // GetLength is negative when the side's point indices are out of range; the value then
        // stays 0.
        if (length >= 0) value = length;
      }
    } else if (upper == "FFG" || upper == "FG") {
      if (const TkvfLine* l = side(&sash_, n)) value = l->FHandleHeight;
    } else if (upper == "FFGA" || upper == "FGA") {
      // FGA reads the same-numbered side of the other sash of the position. Unknown function names
      // also yield 0.
      if (const TkvfLine* l = side(sash_.GetPartner(), n)) value = l->FHandleHeight;
    }
    return true;
  }

 private:
  TkvfFlugel& sash_;
};

}  // namespace

// ---- TkvfLine ----

TPoint TkvfLine::StartPoint() const { return FFlugel->FPoints[static_cast<size_t>(FStart)].AsPoint(); }
TPoint TkvfLine::EndPoint() const { return FFlugel->FPoints[static_cast<size_t>(FEnd)].AsPoint(); }

// -1 marks a side not linked to valid points. StartPoint and EndPoint index without a check, so
// this test must come first.
double TkvfLine::GetChordLength() const {
  if (!FFlugel || FStart < 0 || FEnd < 0 || FStart >= static_cast<int>(FFlugel->FPoints.size()) ||
      FEnd >= static_cast<int>(FFlugel->FPoints.size()))
    return -1;
  return static_cast<double>(Distance(StartPoint(), EndPoint()));
}

// A chord of 12345 tenths gives 1234.5 mm; an unlinked side gives -0.1, still negative for callers
// testing >= 0.
double TkvfLine::GetLength() const { return GetChordLength() / 10; }

// FRadius at or below FRadius2 makes a circular arc, above a positive FRadius2 an elliptic one;
// zero FRadius is straight.
bool TkvfLine::IsArc() const { return FRadius != 0 && FRadius <= FRadius2; }
// The test is exact: a chord of 1000 with radius 500 is a half circle, with radius 501 a segment
// arc.
bool TkvfLine::IsHalfCircle() const { return IsArc() && GetChordLength() / 2 == static_cast<double>(FRadius); }
bool TkvfLine::IsSegmentArc() const { return IsArc() && GetChordLength() / 2 != static_cast<double>(FRadius); }
bool TkvfLine::IsElliptic() const { return FRadius != 0 && FRadius2 > 0 && FRadius > FRadius2; }

// Only exact axis angles count: 1 vertical, 0 horizontal, 3 for anything slanted.
int TkvfLine::GetSideOrientation() const {
  const long double a = LineAngle(ToFloatPoint(StartPoint()), ToFloatPoint(EndPoint()));
  if (a == 90 || a == 270) return 1;
  if (a == 0 || a == 180) return 0;
  return 3;
}

void TkvfLine::UpdateCentre() {
  // A straight side gets the zero point; GetOutlineExtents reads the centre only when FRadius is
  // nonzero.
  FCentre = FRadius != 0 ? ArcCentre(ToFloatPoint(StartPoint()), ToFloatPoint(EndPoint()), FRadius) : TFloatPoint{};
}

void TkvfLine::SetHandle(int height, int direction) {
  // A side without a handle drops any earlier height and mark, whatever height is passed.
  if (!FHandled) {
    FHandleHeight = 0;
    FHandleMark = {};
    return;
  }
  FHandleHeight = height;
  // The height is in millimetres and the outline in tenths: 850 mm lies 8500 tenths along the
  // side.
  const int32_t d = CascadeRound(static_cast<long double>(height) * 10);
  // Direction 0 measures from the side's start, otherwise from its end; the offset angle flips
  // sign with the reference direction.
  if (direction == 0) {
    const TPoint base = PointAlong(StartPoint(), EndPoint(), d);
    FHandleMark = PolarOffset(base, StartPoint(), EndPoint(), -90, 10);
  } else {
    const TPoint base = PointAlong(EndPoint(), StartPoint(), d);
    FHandleMark = PolarOffset(base, EndPoint(), StartPoint(), 90, 10);
  }
}

// ---- TkvfFlugel ----

TkvfFlugel::TkvfFlugel(TkvfConstruction* owner) : FConstruction(owner) {}
TkvfFlugel::~TkvfFlugel() = default;

// This appends without clearing, so it must run on an empty sash; RebuildOutlines clears first.
// Points start at the bottom-left corner (y = h). For figure 3 with w 10000, h 20000 and X 15000
// they are (0,20000), (0,5000), (10000,0) and (10000,20000), so the left side is X high. Only side
// 1, the top, of a rectangle or figure 7 takes R1 and R2.
void TkvfFlugel::BuildOutline(const TOutlineParams& t, int32_t x0) {
  const int32_t w = t.B, h = t.H, X = t.X;
  std::vector<TPoint> points;
  int arcSide = -1;
  switch (t.Figure) {
    case 3: points = {{x0, h}, {x0, h - X}, {x0 + w, 0}, {x0 + w, h}}; break;
    case 4: points = {{x0, h}, {x0, 0}, {x0 + w, h - X}, {x0 + w, h}}; break;
    case 5: points = {{x0, h}, {x0 + w, 0}, {x0 + w, h}}; break;
    case 6: points = {{x0, h}, {x0, 0}, {x0 + w, h}}; break;
    case 7:
      points = {{x0, h}, {x0, X}, {x0 + w, X}, {x0 + w, h}};
      arcSide = 1;
      break;
    default:
      points = {{x0, h}, {x0, 0}, {x0 + w, 0}, {x0 + w, h}};
      arcSide = 1;
      break;
  }
  for (size_t i = 0; i < points.size(); ++i) {
    FPoints.push_back({points[i].X, points[i].Y});
    TkvfLine side;
    side.FFlugel = this;
    if (static_cast<int>(i) == arcSide) {
      side.FRadius = t.R1;
      side.FRadius2 = t.R2;
    }
    FSides.push_back(side);
  }
  // Sides are linked only once all points exist, and the arc centres need the linked sides.
  LinkSides();
  UpdateArcCentres();
}

void TkvfFlugel::LinkSides() {
  const int n = static_cast<int>(FPoints.size());
  for (int i = 0; i < static_cast<int>(FSides.size()); ++i) {
    FSides[static_cast<size_t>(i)].FFlugel = this;
    // Side i runs from point i to point i+1, the last one back to point 0; with no points both
    // ends are -1.
    FSides[static_cast<size_t>(i)].FStart = n == 0 ? -1 : i % n;
    FSides[static_cast<size_t>(i)].FEnd = n == 0 ? -1 : (i + 1) % n;
  }
}

void TkvfFlugel::UpdateArcCentres() {
  for (TkvfLine& s : FSides) s.UpdateCentre();
}

TOutlineExtents TkvfFlugel::GetOutlineExtents() const {
  TOutlineExtents e;
  if (FPoints.empty()) return e;
  TFloatPoint left = ToFloatPoint(FPoints[0].AsPoint());
  TFloatPoint top = left, right = left, bottom = left;
  for (size_t i = 1; i < FPoints.size(); ++i) Offer(ToFloatPoint(FPoints[i].AsPoint()), left, top, right, bottom);
  // An arc may bulge past its end points, so each of its circle's four axis extremes that lies on
  // the arc is offered too.
  for (const TkvfLine& s : FSides) {
    if (s.FRadius == 0) continue;
    const TFloatPoint c = s.FCentre;
    const float r = s.FRadius;
    const TFloatPoint candidates[] = {{c.X - r, c.Y}, {c.X, c.Y - r}, {c.X + r, c.Y}, {c.X, c.Y + r}};
    for (const TFloatPoint& p : candidates)
      if (PointOnArc(ToFloatPoint(s.StartPoint()), ToFloatPoint(s.EndPoint()), c, p, r))
        Offer(p, left, top, right, bottom);
  }
  e.left = left;
  e.top = top;
  e.right = right;
  e.bottom = bottom;
  // Left and top are floored and right and bottom ceiled, so the integer box never cuts into the
  // outline; width and height come from this box.
  e.leftmost = {FloorWithTolerance(left.X), FloorWithTolerance(left.Y)};
  e.topmost = {FloorWithTolerance(top.X), FloorWithTolerance(top.Y)};
  e.rightmost = {CeilWithTolerance(right.X), CeilWithTolerance(right.Y)};
  e.bottommost = {CeilWithTolerance(bottom.X), CeilWithTolerance(bottom.Y)};
  e.width = std::abs(e.rightmost.X - e.leftmost.X);
  e.height = std::abs(e.bottommost.Y - e.topmost.Y);
  return e;
}

void TkvfFlugel::GetSashSize(int& width, int& height) const {
  const TOutlineExtents e = GetOutlineExtents();
  width = ScaleValue(e.width, 10);
  height = ScaleValue(e.height, 10);
}

void TkvfFlugel::GetSashBounds(TPoint& topLeft, TPoint& bottomRight) const {
  const TOutlineExtents e = GetOutlineExtents();
  topLeft = {e.leftmost.X / 10, e.topmost.Y / 10};
  bottomRight = {e.rightmost.X / 10, e.bottommost.Y / 10};
}

const TkvfLine& TkvfFlugel::PrevSide(int index) const {
  const int n = static_cast<int>(FSides.size());
  return FSides[static_cast<size_t>((index - 1 + n) % n)];
}

float TkvfFlugel::GetCornerAngle(int index) const {
  const TkvfLine& s = FSides[static_cast<size_t>(index)];
  const TkvfLine& p = PrevSide(index);
  // The angle is taken at the start of side index, between the previous side and this one; radii
  // and centres let arc sides count.
  return static_cast<float>(CornerAngle(ToFloatPoint(p.StartPoint()), ToFloatPoint(s.StartPoint()),
                                        ToFloatPoint(s.EndPoint()), p.FRadius, s.FRadius, p.FCentre, s.FCentre));
}

int TkvfFlugel::FirstHandleSide() const {
  for (size_t i = 0; i < FSides.size(); ++i)
    if (FSides[i].FHandled) return static_cast<int>(i);
  return -1;
}

int TkvfFlugel::GetHandleHeight() const {
  const int i = FirstHandleSide();
  return i < 0 ? 0 : FSides[static_cast<size_t>(i)].FHandleHeight;
}

TkvfFlugel* TkvfFlugel::GetPartner() const {
  if (!FConstruction) return nullptr;
  // FFlugel2 always exists, so sash 1 gets it as its partner even in a one-sash layout.
  return this == FConstruction->FFlugel1.get() ? FConstruction->FFlugel2.get() : FConstruction->FFlugel1.get();
}

double TkvfFlugel::EvalFormula(const std::string& text) {
  TSashFormulaHost host(*this);
  return EvaluateExpression(text, host).AsNumber();
}

void TkvfFlugel::SetFittings(const std::string& furnSys, const std::string& profSys, const std::string& color,
                             const TkvfSashChoice& choice) {
  const std::array<std::string, kSlotCount> complects = SlotValues(choice);
  bool empty = true;
  for (const std::string& c : complects) empty = empty && c.empty();
  std::string addText;
  for (const std::string& line : choice.FAddComplects) addText += line;
  // With every slot empty and no additional complect text, the sash is cleared instead.
  if (empty && addText.empty()) {
    ClearFittings();
    return;
  }
  // A complement created here is removed again if setting it fails; an existing one keeps whatever
  // state the failed call left.
  const bool created = !FComplement;
  if (created) FComplement = std::make_unique<TkvfFurnComp>(this);
  FDornType = choice.FDornType;
  try {
    FComplement->SetComplement(furnSys, profSys, color, complects.data(), choice.FUserDefineHeight, choice.FUserHandleHeight,
                               &choice.FProperties, &choice.FAddComplects);
    CheckPartnerSystem();
  } catch (...) {
    if (created) ClearFittings();
    throw;
  }
}

// Only the slot complects are set. No system, colour, properties or additional complects are
// passed, and no partner check runs.
void TkvfFlugel::PreviewFittings(const TkvfSashChoice& choice) {
  const std::array<std::string, kSlotCount> complects = SlotValues(choice);
  bool empty = true;
  for (const std::string& c : complects) empty = empty && c.empty();
  if (empty) {
    ClearFittings();
    return;
  }
  const bool created = !FComplement;
  if (created) FComplement = std::make_unique<TkvfFurnComp>(this);
  try {
    FComplement->SetComplects(complects.data(), choice.FUserDefineHeight, choice.FUserHandleHeight);
  } catch (...) {
    if (created) ClearFittings();
    throw;
  }
}

void TkvfFlugel::ClearFittings() {
  // The side marks are reset only when a complement existed; the partner check runs in either
  // case.
  if (FComplement) {
    FComplement.reset();
    for (TkvfLine& s : FSides) {
      s.FOpenMark = false;
      s.FApexSide = -1;
      s.FHandled = s.FHinged = s.FDriven = false;
    }
  }
  CheckPartnerSystem();
}

// In layout 1 sash 1 is the passive sash, in layout 0 sash 2; layout 2 has none. Called on the
// passive sash itself this does nothing, which also ends the recursion through its ClearFittings.
void TkvfFlugel::CheckPartnerSystem() {
  if (!FConstruction || FConstruction->FSashLayout == 2) return;
  TkvfFlugel* passive =
      FConstruction->FSashLayout == 1 ? FConstruction->FFlugel1.get() : FConstruction->FFlugel2.get();
  if (!passive || passive == this || !passive->FComplement) return;
  if (!FComplement || FComplement->FFurnSys != passive->FComplement->FFurnSys) passive->ClearFittings();
}

// ---- TkvfConstruction ----

TkvfConstruction::TkvfConstruction(TkvfOrder* order)
    : FFlugel1(std::make_unique<TkvfFlugel>(this)), FFlugel2(std::make_unique<TkvfFlugel>(this)), FOrder(order) {}

TkvfConstruction::~TkvfConstruction() = default;

// Sizes are in millimetres: figure 1 with B 1400, X 600 and Y 800 passes, while Y 700 is refused
// because 600 + 700 is not 1400.
std::optional<std::string> OutlineProblem(const TOutlineParams& p) {
  const int f = p.Figure;
  if (f < 0 || f > 7) return fmt::format("figure {} вне 0..7", f);
  if (p.B <= 0 || p.H <= 0) return "B и H должны быть больше нуля";
  constexpr int kMaxSize = 100000;  // mm: the outline is kept in tenths of a millimetre in 32 bits
  for (const double v : {double(p.B), double(p.H), double(p.X), double(p.Y), double(p.R1), double(p.R2)})
    if (std::fabs(v) > kMaxSize) return fmt::format("B, H, X, Y и R не больше {} мм", kMaxSize);
  if (p.R1 < 0 || p.R2 < 0) return "R не может быть меньше нуля";
  if (f == 1 || f == 2) {
    if (p.X <= 0 || p.Y <= 0) return "X и Y (ширины створок) должны быть больше нуля";
    if (p.X + p.Y != p.B) return fmt::format("X + Y ({} + {}) должно быть равно B ({})", p.X, p.Y, p.B);
  } else if (f == 3 || f == 4) {
    if (p.X <= 0 || p.X > p.H) return "X (высота низкой стороны) должна быть от 1 до H";
  } else if (f == 7) {
    if (p.X < 0 || p.X > p.H) return "X (высота подъема арки) должна быть от 0 до H";
  }
  return std::nullopt;
}

void TkvfConstruction::BuildOutlines(const TOutlineParams& p, int32_t dornType) {
  // Sizes are rounded to tenths through CascadeRound, while the radii are only multiplied.
  auto tenths = [](int v) { return CascadeRound(static_cast<long double>(v) * 10); };
  TOutlineParams t;
  t.B = tenths(p.B);
  t.H = tenths(p.H);
  t.Figure = p.Figure;
  t.X = tenths(p.X);
  t.Y = tenths(p.Y);
  t.R1 = p.R1 * 10;
  t.R2 = p.R2 * 10;
  // Two-sash layouts split the width into two rectangles: sash 1 is X wide at the origin, sash 2
  // is Y wide starting at X.
  if (FSashLayout == 2) {
    FFlugel1->BuildOutline(t, 0);
    FFlugel1->FDornType = dornType;
    return;
  }
  TOutlineParams left = t, right = t;
  left.B = t.X;
  left.Figure = 0;
  right.B = t.Y;
  right.Figure = 0;
  FFlugel1->BuildOutline(left, 0);
  FFlugel2->BuildOutline(right, t.X);
  FFlugel1->FDornType = dornType;
  FFlugel2->FDornType = dornType;
}

void TkvfConstruction::RebuildOutlines(const TOutlineParams& params) {
  // Sash 1's dorn type is carried over to both sashes. Points and sides are cleared because
  // BuildOutline appends.
  const int32_t dornType = FFlugel1->FDornType;
  for (TkvfFlugel* sash : {FFlugel1.get(), FFlugel2.get()}) {
    sash->FPoints.clear();
    sash->FSides.clear();
  }
  BuildOutlines(params, dornType);
}

void TkvfConstruction::GetConstructionSize(int& width, int& height) const {
  FFlugel1->GetSashSize(width, height);
  if (FSashLayout == 2) return;
  int w2 = 0, h2 = 0;
  FFlugel2->GetSashSize(w2, h2);
  width += w2;
}

void TkvfConstruction::SetFittings(const TkvfFittingsChoice& c) {
  // The active sash is always set before the passive one: sash 2 first in layout 1, sash 1 first
  // in layout 0. Its partner check therefore runs before the passive fittings are set.
  TCatalogReadScope catalogRead;
  FFurnSys = c.FFurnSys;
  FProfSys = c.FProfSys;
  FFurnColor = c.FFurnColor;
  FFalzType = c.FFalzType;
  FStulpType = c.FStulpType;
  FFlugelType = c.FFlugelType;
  FProfWidth = c.FProfWidth;
  FProfThickness = c.FProfThickness;
  switch (FSashLayout) {
    case 2:
      FFlugel1->SetFittings(FFurnSys, FProfSys, FFurnColor, c.sash1);
      // Sash 2's complement is dropped directly, without resetting its side marks.
      ClearSashFittings(2);
      break;
    case 1:
      FFlugel2->SetFittings(FFurnSys, FProfSys, FFurnColor, c.sash2);
      FFlugel1->SetFittings(FFurnSys, FProfSys, FFurnColor, c.sash1);
      break;
    default:
      FFlugel1->SetFittings(FFurnSys, FProfSys, FFurnColor, c.sash1);
      FFlugel2->SetFittings(FFurnSys, FProfSys, FFurnColor, c.sash2);
      break;
  }
  RecalcPrice();
}

// No catalog read scope is opened and no price is recalculated here.
void TkvfConstruction::PreviewFittings(const TkvfFittingsChoice& c) {
  FFlugel1->PreviewFittings(c.sash1);
  if (FSashLayout == 2) {
    ClearSashFittings(2);
  } else {
    FFlugel2->PreviewFittings(c.sash2);
  }
}

void TkvfConstruction::ClearSashFittings(int sash) { (sash == 1 ? FFlugel1 : FFlugel2)->FComplement.reset(); }

TMoney TkvfConstruction::GetCost() const { return FPrice * static_cast<double>(FNumber); }

std::vector<std::string> TkvfConstruction::ListComplectNames() const {
  std::vector<std::string> names;
  for (const TkvfFlugel* sash : {FFlugel1.get(), FFlugel2.get()}) {
    if (!sash->FComplement) continue;
    const TkvfFurnComp& c = *sash->FComplement;
    // Only the complect, handle, hinge, cylinder and drive slots are named.
    for (const std::string* id : {&c.FComplect, &c.FHandle, &c.FHinge, &c.FCylinder, &c.FDrive})
      if (!id->empty()) names.push_back(FindComplectName(*id).second);
  }
  return names;
}

// This starts the iteration. NextComplement then yields sash 2's complement once in a two-sash
// layout and null after that; sash 1's complement may itself be null.
TkvfFurnComp* TkvfConstruction::FirstComplement() {
  FSecondPending = FSashLayout != 2;
  return FFlugel1->FComplement.get();
}

TkvfFurnComp* TkvfConstruction::NextComplement() {
  TkvfFurnComp* next = FSashLayout != 2 && FSecondPending ? FFlugel2->FComplement.get() : nullptr;
  FSecondPending = false;
  return next;
}

// ---- TkvfOrder ----

TkvfOrder::TkvfOrder() = default;
TkvfOrder::~TkvfOrder() = default;

std::unique_ptr<TkvfConstruction> TkvfOrder::NewPosition() { return std::make_unique<TkvfConstruction>(this); }

TkvfSashChoice StoredChoice(const TkvfFlugel* sash) {
  TkvfSashChoice c;
  if (!sash) return c;
  c.FDornType = sash->FDornType;
  // A sash without a complement keeps only its dorn type.
  if (!sash->FComplement) return c;
  const TkvfFurnComp& comp = *sash->FComplement;
  for (int i = 0; i < kSlotCount; ++i) *Slots(c)[static_cast<size_t>(i)] = *Slots(comp)[static_cast<size_t>(i)];
  c.FUserDefineHeight = comp.FUserDefineHeight;
  c.FUserHandleHeight = comp.FUserHandleHeight;
  c.FProperties = comp.FProperties;
  c.FAddComplects = comp.FAddComplects;
  return c;
}

TkvfFittingsChoice StoredChoice(const TkvfConstruction& p) {
  TkvfFittingsChoice c;
  c.FFurnSys = p.FFurnSys;
  c.FProfSys = p.FProfSys;
  c.FFurnColor = p.FFurnColor;
  c.FFalzType = p.FFalzType;
  c.FStulpType = p.FStulpType;
  c.FFlugelType = p.FFlugelType;
  c.FProfWidth = p.FProfWidth;
  c.FProfThickness = p.FProfThickness;
  c.sash1 = StoredChoice(p.FFlugel1.get());
  c.sash2 = StoredChoice(p.FFlugel2.get());
  return c;
}

// Figure 1 gives layout 1, figure 2 layout 0, any other figure the one-sash layout 2.
uint8_t SashLayoutOf(int figure) { return figure == 1 ? 1 : figure == 2 ? 0 : 2; }

// Halves round away from zero: 14995 tenths give 1500 mm.
static int Millimetres(int32_t tenths) { return static_cast<int>(std::lround(tenths / 10.0)); }

std::optional<TOutlineParams> OutlineParamsOf(const TkvfConstruction& position) {
  const auto& a = position.FFlugel1->FPoints;
  TOutlineParams p;
  if (position.FSashLayout != 2) {  // two rectangles side by side
    const auto& b = position.FFlugel2->FPoints;
    // Both sashes must be four-point rectangles whose second point lies at y 0.
    if (a.size() != 4 || b.size() != 4 || a[1].FY != 0 || b[1].FY != 0) return std::nullopt;
    p.Figure = position.FSashLayout == 1 ? 1 : 2;
    p.X = Millimetres(a[2].FX - a[0].FX);
    p.Y = Millimetres(b[2].FX - b[0].FX);
    p.B = p.X + p.Y;
    p.H = Millimetres(a[0].FY);
    return p;
  }
  if (a.size() < 3) return std::nullopt;
  p.H = Millimetres(a[0].FY);
  if (a.size() == 3) {
    // A triangle is figure 6 when its second point lies straight above the first, else figure 5.
    p.Figure = a[1].FX == a[0].FX ? 6 : 5;
    p.B = Millimetres(a[2].FX - a[0].FX);
    return p;
  }
  if (a.size() != 4) return std::nullopt;
  p.B = Millimetres(a[3].FX - a[0].FX);
  const auto& sides = position.FFlugel1->FSides;
  // Any radius on side 1 reads as figure 7, so a rectangle built with a radius comes back as
  // figure 7 with X 0; the radius is divided back by 10.
  if (sides.size() > 1 && sides[1].FRadius != 0) {
    p.Figure = 7;
    p.X = Millimetres(a[1].FY);
    p.R1 = p.R2 = sides[1].FRadius / 10;
  } else if (a[1].FY != 0 && a[2].FY == 0) {
    p.Figure = 3;
    p.X = Millimetres(a[0].FY - a[1].FY);
  } else if (a[1].FY == 0 && a[2].FY != 0) {
    p.Figure = 4;
    p.X = Millimetres(a[0].FY - a[2].FY);
  } else {
    p.Figure = 0;
  }
  return p;
}

void ResizePosition(TkvfConstruction& position, const TOutlineParams& sizes) {
  if (SashLayoutOf(sizes.Figure) != position.FSashLayout)
    throw EKvfError("Число створок позиции при изменении размеров не меняется: выберите фигуру с тем же числом створок.");
  if (const auto problem = OutlineProblem(sizes)) throw EKvfError(fmt::format("Размеры не приняты: {}", *problem));
  // The choice is read before the rebuild and applied to the new outline only if sash 1 had a
  // complement. This sets the complements again and recalculates the price.
  const bool calculated = position.FFlugel1->FComplement != nullptr;
  const TkvfFittingsChoice choice = StoredChoice(position);
  position.RebuildOutlines(sizes);
  if (calculated) position.SetFittings(choice);
}

}  // namespace kvf
