/*
 * A TCanvas that writes SVG. LineTo, Arc and TextOut each append one element to body_ in device
 * coordinates. LineTo draws from pos_, the current point, and moves it to its end. Document wraps
 * body_ in an svg root of the constructed size over a white rectangle. TextExtent has no font
 * metrics, so it estimates width from the character count.
 */
#include "sizing/svg_canvas.h"

#include <cmath>
#include <fmt/format.h>

#include "core/cp1251.h"

namespace kvf {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The colour is masked to 24 bits and written as six lowercase hex digits: 0xFF0000 becomes
// "#ff0000".
std::string Color(TColor c) { return fmt::format("#{:06x}", c & 0xFFFFFF); }

// Escapes the characters that would end text content or a double-quoted attribute; it is used for
// both.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

TSvgCanvas::TSvgCanvas(int width, int height) : width_(width), height_(height) {}

// fill="none" keeps lines and arcs from ever filling. The width is in device pixels.
std::string TSvgCanvas::Stroke() const {
  return fmt::format("stroke=\"{}\" stroke-width=\"{}\" fill=\"none\" stroke-linecap=\"round\"", Color(Pen.Color),
                     Pen.Width);
}

void TSvgCanvas::LineTo(TPoint p) {
  const TPoint to = ToDevice(p);
  body_ += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" {}/>\n", pos_.X, pos_.Y, to.X, to.Y, Stroke());
  pos_ = to;
}

void TSvgCanvas::Arc(TPoint topLeft, TPoint bottomRight, TPoint start, TPoint end) {
  TArcGeometry g;
  if (!ArcGeometry(ToDevice(topLeft), ToDevice(bottomRight), ToDevice(start), ToDevice(end), g)) return;
  // The endpoints come from the parametric angles; y is subtracted because screen y grows
  // downward.
  const double x1 = g.cx + g.rx * std::cos(g.start), y1 = g.cy - g.ry * std::sin(g.start);
  const double x2 = g.cx + g.rx * std::cos(g.start + g.span), y2 = g.cy - g.ry * std::sin(g.start + g.span);
  // The large-arc flag is 1 when the span exceeds π. Sweep flag 0 in SVG's y-down space draws
  // counter-clockwise on screen, as TCanvas::Arc requires.
  body_ += fmt::format("<path d=\"M {:.2f} {:.2f} A {:.2f} {:.2f} 0 {} 0 {:.2f} {:.2f}\" {}/>\n", x1, y1, g.rx, g.ry,
                       g.span > kPi ? 1 : 0, x2, y2, Stroke());
}

void TSvgCanvas::TextOut(TPoint p, const std::string& text) {
  const TPoint d = ToDevice(p);
  const unsigned align = TextAlign();
  // The exact masked value is compared, so kCenter (6), which contains kRight's bit (2), stays
  // distinct from it. The vertical bits (mask 24) are read the same way, and anything else counts
  // as left/top.
  const char* anchor = (align & 6) == text_align::kCenter ? "middle" : (align & 6) == text_align::kRight ? "end" : "start";
  const char* baseline = (align & 24) == text_align::kBaseline ? "alphabetic"
                         : (align & 24) == text_align::kBottom ? "text-after-edge"
                                                               : "text-before-edge";
  const double angle = Font.Escapement / 10.0;
  // Rotation is about the anchor point and negated, because SVG's positive rotate turns clockwise
  // on screen. Escapement 900 gives rotate(-90.0 x y).
  const std::string rotate = angle != 0 ? fmt::format(" transform=\"rotate({:.1f} {} {})\"", -angle, d.X, d.Y) : "";
  body_ += fmt::format(
      "<text x=\"{}\" y=\"{}\" font-family=\"{}\" font-size=\"{}\" fill=\"{}\" text-anchor=\"{}\" "
      "dominant-baseline=\"{}\"{}{}>{}</text>\n",
      d.X, d.Y, Escape(Font.Name), Font.Height, Color(Font.Color), anchor, baseline, rotate,
      Font.Bold ? " font-weight=\"bold\"" : "", Escape(text));
}

TSize TSvgCanvas::TextExtent(const std::string& text) {
  // Each UTF-8 character is taken as 0.6 of the font height wide, so 10 characters at 12 px give
  // 72×12.
  return {static_cast<int32_t>(std::lround(0.6 * Font.Height * static_cast<double>(Utf8Length(text)))), Font.Height};
}

// Width and height are reused for the viewBox, so one user unit is one device pixel.
std::string TSvgCanvas::Document() const {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" "
      "height=\"{1}\" viewBox=\"0 0 {0} {1}\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n{2}</svg>\n",
      width_, height_, body_);
}

}  // namespace kvf
