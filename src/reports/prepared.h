#pragma once
// A prepared report: pages of primitives at absolute millimetre positions,
// with every line break decided. Renderers paint these and decide nothing.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "reports/sketch_recording.h"
#include "reports/template.h"

namespace kvf {

// A framed text keeps this much room between its frame and its letters, left
// and right (mm).
inline constexpr double kFramedTextPadding = 0.6;
inline double TextPadding(const TFrameSides& f) {
  return f.left || f.top || f.right || f.bottom ? kFramedTextPadding : 0.0;
}

struct TPreparedText {
  double x = 0, y = 0, width = 0, height = 0;
  std::vector<std::string> lines;
  double lineHeight = 0;
  TReportFont font;
  THAlign hAlign = THAlign::Left;
  TVAlign vAlign = TVAlign::Top;
  TFrameSides frame;
  int64_t fill = -1;
  bool clip = false;  // the lines may run out of the box (unwrapped, or more than it holds)
};

struct TPreparedShape {  // a line from (x, y) to (x + width, y + height), or a rectangle
  TObjectKind kind = TObjectKind::Line;
  double x = 0, y = 0, width = 0, height = 0;
  double lineWidth = 0.2;
  int64_t fill = -1;
};

struct TPreparedPicture {
  double x = 0, y = 0, width = 0, height = 0;
  std::string name;  // the object's name: the host's picture when there is no file
  std::string file;
  bool keepAspect = true;
  TFrameSides frame;
};

struct TPreparedSketch {
  double x = 0, y = 0, width = 0, height = 0;
  std::string name;
  // What the host drew before the object printed; none: not attached, the
  // placeholder "ЭСКИЗ ИЗДЕЛИЯ" is shown.
  std::shared_ptr<const TSketchRecording> recording;
};

using TPreparedItem = std::variant<TPreparedText, TPreparedShape, TPreparedPicture, TPreparedSketch>;

struct TPreparedPage {
  double width = 210, height = 297;
  std::vector<TPreparedItem> items;
};

struct TPreparedReport {
  std::vector<TPreparedPage> pages;
  // What printed otherwise than the template says (a picture left blank), for the user.
  std::vector<std::string> warnings;
};

}  // namespace kvf
