/*
 * Holds the state of the new-position and resizing dialog and turns it into a position. One
 * constructor pre-fills the next position of an order; the other loads an existing position for
 * resizing. The Set methods keep the coupled sizes consistent for the current figure. Apply writes
 * the result inside ChangeOrRestore, so a thrown error leaves the position as it was.
 */
#include "orders/new_position.h"

#include <cmath>
#include <fmt/format.h>

#include "core/geometry.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/spec_stream.h"
#include "engine/calc.h"
#include "engine/order.h"

namespace kvf {
namespace {

// The figures pair up: 1–2 stulp, 3–4 trapezium, 5–6 triangle, 7 arch. Figure 0 and any value
// outside these fall to the standard suffix.
const char* NameSuffix(int figure) {
  switch (figure) {
    case 1:
    case 2: return "Комплект штульповый";
    case 3:
    case 4: return "Комплект трапеция";
    case 5:
    case 6: return "Комплект треугольный";
    case 7: return "Комплект арка";
    default: return "Комплект стандартный";
  }
}

}  // namespace

// Any FObjectType other than 1 becomes 0. openedLayout_ keeps the position's sash layout; Apply
// compares it with the chosen figure's layout to tell a plain resize from a change in the number
// of sashes.
TNewPosition::TNewPosition(const TkvfConstruction& position, const TOutlineParams& sizes)
    : objectType_(position.FObjectType == 1 ? 1 : 0),
      defaultObjectType_(objectType_),
      resizing_(true),
      openedLayout_(position.FSashLayout) {
  posNo = position.FPosNo;
  name = position.FName;
  number = position.FNumber;
  figure_ = sizes.Figure;
  B = sizes.B;
  H = sizes.H;
  X = sizes.X;
  Y = sizes.Y;
  // Only R1 is loaded; Params writes R back to both R1 and R2.
  R = sizes.R1;
}

TOutlineParams TNewPosition::Params() const {
  TOutlineParams params;
  params.B = B;
  params.H = H;
  params.Figure = figure_;
  params.X = X;
  params.Y = Y;
  params.R1 = params.R2 = R;
  return params;
}

TNewPosition::TNewPosition(const TkvfOrder& order, int objectType)
    : objectType_(objectType == 1 ? 1 : 0), defaultObjectType_(objectType_) {
  // The next number is the count plus one, padded to three digits: an order of 4 positions gives
  // "005".
  posNo = fmt::format("{:03}", order.Count() + 1);
  name = "Комплект стандартный";
  // Gives figure 0 its default sizes and replaces the name with the window or door name of that
  // figure.
  SetFigure(0);
}

void TNewPosition::DefaultSizes() {
  // The defaults of the kind preselected when the dialog opened.
  B = defaultObjectType_ == 1 ? 900 : 700;
  // A door gives 900 × 2100 and a window 700 × 1400, whatever kind is chosen later.
  H = defaultObjectType_ == 1 ? 2100 : 1400;
}

void TNewPosition::UpdateName() {
  name = std::string(objectType_ == 1 ? "Дверь с порогом: " : "Окно: ") + NameSuffix(figure_);
}

void TNewPosition::SetFigure(int figure) {
  // The figure is clamped to 0–7, and every size is reset before the figure's own values are set.
  // With B = 701, a stulp gets X = 350 and Y = 351; a trapezium gets X = H / 2; an arch gets R = B
  // / 2.
  figure_ = figure < 0 ? 0 : figure > 7 ? 7 : figure;
  DefaultSizes();
  X = Y = 0;
  R = 0;
  if (figure_ == 1 || figure_ == 2) {
    X = B / 2;
    Y = B - X;
  } else if (figure_ == 3 || figure_ == 4) {
    X = H / 2;
  } else if (figure_ == 7) {
    R = static_cast<float>(B) / 2;
  }
  UpdateName();
}

void TNewPosition::SetObjectType(int objectType) {
  objectType_ = objectType == 1 ? 1 : 0;
  UpdateName();
}

void TNewPosition::SetB(int b) {
  B = b;
  if (figure_ == 1 || figure_ == 2) {  // both sashes follow: the widths always add up to B
    X = B / 2;
    Y = B - X;
  } else if (figure_ == 7) {
    R = static_cast<float>(B) / 2;
  }
}

void TNewPosition::SetX(int x) {
  X = x;
  // Y follows only while X < B, so an X at or above B leaves Y as it was. For the arch, X is
  // capped at B / 2, and R is derived from X and B, rounded to one decimal. An X of 0 leaves R
  // unchanged.
  if ((figure_ == 1 || figure_ == 2) && X < B) {
    Y = B - X;
  } else if (figure_ == 7) {
    if (X > B / 2) X = B / 2;
    if (X > 0) R = static_cast<float>(RoundTo1Decimal(ArcRadius(X, B)));
  }
}

void TNewPosition::SetY(int y) {
  Y = y;
  // The mirror of SetX for the stulp: X follows only while Y < B.
  if ((figure_ == 1 || figure_ == 2) && Y < B) X = B - Y;
}

void TNewPosition::SetR(float r) {
  R = r;
  // X is recomputed only from a radius of at least B / 2. A smaller radius stays as typed until
  // LeaveR raises it.
  if (figure_ == 7 && R >= static_cast<float>(B) / 2) X = static_cast<int>(std::lround(ArcHeight(R, B)));
}

void TNewPosition::LeaveR() {
  if (figure_ == 7 && R < static_cast<float>(B) / 2) R = static_cast<float>(B) / 2;
}

bool TNewPosition::Apply(TkvfOrder& order, TkvfConstruction& p) {
  // The arch radius is raised first, so the outlines are never built from a radius below B / 2.
  LeaveR();
  // Cleared so that the flag of an earlier OK does not carry over.
  needsFittings_ = false;
  try {
    ChangeOrRestore(p, [&] {
      // Inside the fittings dialog nothing is written: only the sash count and buildability are
      // checked, and a failure throws.
      if (resizing_ && sizesOnly) {
        if (SashLayoutOf(figure_) != openedLayout_)
          throw EKvfError("Число створок позиции здесь не меняется: выберите фигуру с тем же числом створок.");
        if (const auto problem = OutlineProblem(Params())) throw EKvfError(fmt::format("Размеры не приняты: {}", *problem));
        return;
      }
      if (resizing_) {
        p.FPosNo = posNo;
        p.FName = name;
        p.FNumber = number;
        p.FObjectType = static_cast<uint8_t>(objectType_);
        const TOutlineParams params = Params();
        // The same layout keeps the position's systems and fittings; ResizePosition handles the
        // rest.
        if (SashLayoutOf(figure_) == openedLayout_) {
          ResizePosition(p, params);
          return;
        }
        // Another number of sashes: the old choice does not fit them, the fittings dialog follows.
        if (const auto problem = OutlineProblem(params)) throw EKvfError(fmt::format("Размеры не приняты: {}", *problem));
        p.ClearSashFittings(1);
        p.ClearSashFittings(2);
        p.FSashLayout = SashLayoutOf(figure_);
        p.RebuildOutlines(params);
        p.RecalcPrice();  // no lines: nothing
        needsFittings_ = true;
        return;
      }
      // A new position takes the order's systems and parameters. Its outlines are built only after
      // OutlineProblem finds nothing, using the order's FDornType.
      p.FPosNo = posNo;
      p.FName = name;
      p.FNumber = number;
      p.FSashLayout = SashLayoutOf(figure_);
      p.FObjectType = static_cast<uint8_t>(objectType_);
      p.FProfSys = order.FProfSys;
      p.FFurnSys = order.FFurnSys;
      p.FFurnColor = order.FFurnColor;
      p.FFalzType = order.FFalzType;
      p.FStulpType = order.FStulpType;
      p.FFlugelType = order.FFlugelType;
      const TOutlineParams params = Params();
      if (const auto problem = OutlineProblem(params)) throw EKvfError(fmt::format("Размеры не приняты: {}", *problem));
      p.BuildOutlines(params, order.FDornType);
    });
    return true;
  } catch (const std::exception& e) {  // the position is as it was
    // The message is shown here, so the caller only sees false.
    ShowError(ExplainedMessage(e));
    return false;
  }
}

}  // namespace kvf
