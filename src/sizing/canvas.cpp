/*
 * Geometry and drawing helpers shared by the canvases. ArcGeometry turns Arc's box and ray points
 * into a centre, radii and angles, and the SVG and Qt canvases draw from those. DrawArcOrLine and
 * DrawRotatedText work over any TCanvas and restore the colours or font they change.
 */
#include "sizing/canvas.h"

#include <cmath>

#include "core/money.h"

namespace kvf {

bool ArcGeometry(TPoint a, TPoint b, TPoint s, TPoint e, TArcGeometry& arc) {
  arc.cx = (a.X + b.X) / 2.0, arc.cy = (a.Y + b.Y) / 2.0;
  arc.rx = std::abs(b.X - a.X) / 2.0, arc.ry = std::abs(b.Y - a.Y) / 2.0;
  if (arc.rx <= 0 || arc.ry <= 0) return false;
  // The ray point is divided by the radii, so the angle is the ellipse's parametric one. Y is
  // negated because screen Y grows downward while angles run counter-clockwise. For the box
  // (0,0)-(20,10) and s = (10,0): centre (10,5), rx 10, ry 5, start = atan2(1, 0) = π/2.
  arc.start = std::atan2(-(s.Y - arc.cy) / arc.ry, (s.X - arc.cx) / arc.rx);
  const double end = std::atan2(-(e.Y - arc.cy) / arc.ry, (e.X - arc.cx) / arc.rx);
  arc.span = end - arc.start;
  while (arc.span <= 0) arc.span += 2 * M_PI;
  return true;
}

void DrawLine(TCanvas& canvas, TPoint p1, TPoint p2) {
  canvas.MoveTo(p1);
  canvas.LineTo(p2);
}

void DrawArcOrLine(TCanvas& canvas, TPoint p1, TPoint p2, TColor brushColor, long double r, TFloatPoint centre) {
  const TColor oldBrush = canvas.Brush.Color;
  const TColor oldPen = canvas.Pen.Color;
  canvas.Brush.Color = brushColor;
  if (r == 0) {
    DrawLine(canvas, p1, p2);
  } else {
    // Only the magnitude of r matters: the box is a square of side 2|r| about the centre, rounded
    // to whole points.
    const long double a = std::fabs(r);
    const TPoint topLeft = RoundPoint({static_cast<float>(centre.X - a), static_cast<float>(centre.Y - a)});
    const TPoint bottomRight = RoundPoint({static_cast<float>(centre.X + a), static_cast<float>(centre.Y + a)});
    // p2 is passed as the start and p1 as the end, so the counter-clockwise arc runs from p2 to
    // p1.
    canvas.Arc(topLeft, bottomRight, p2, p1);
  }
  canvas.Brush.Color = oldBrush;
  canvas.Pen.Color = oldPen;
}

TSize DrawRotatedText(TCanvas& canvas, TPoint position, const std::string& text, long double angle) {
  if (angle == 0) {
    canvas.TextOut(position, text);
    return {};
  }
  const TFont saved = canvas.Font;
  // Escapement is in tenths of a degree, so an angle of 30 becomes 300.
  canvas.Font.Escapement = CascadeRound(angle * 10);
  const TSize extent = canvas.TextExtent(text);
  const long double rad = angle * 3.141592653589793238462643383279502884L / 180.0L;
  const long double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
  // This is the bounding box of the rotated text rectangle. For example, 100×20 at 90° gives c≈0
  // and s=1, hence 20×100.
  const TSize size{static_cast<int32_t>(RoundHalfEven(c * extent.cx + s * extent.cy)),
                   static_cast<int32_t>(RoundHalfEven(s * extent.cx + c * extent.cy))};
  canvas.TextOut(position, text);
  // Restoring the font keeps the escapement from carrying over to later text.
  canvas.Font = saved;
  return size;
}

}  // namespace kvf
