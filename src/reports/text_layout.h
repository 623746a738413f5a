#pragma once
// Text measured once, against one reference, and broken into lines before any
// page is painted: the preview, the printer and the PDF show the same lines.
#include <string>
#include <string_view>
#include <vector>

#include "reports/template.h"

namespace kvf {

// Widths and heights in millimetres.
class TTextMeasurer {
 public:
  virtual ~TTextMeasurer() = default;
  virtual double TextWidth(const TReportFont& font, std::string_view utf8) const = 0;
  virtual double LineHeight(const TReportFont& font) const = 0;
};

// Every character `charWidth` × the font size, lines `lineHeight` × the size:
// layouts that tests can reckon by hand.
class TFixedMeasurer : public TTextMeasurer {
 public:
  explicit TFixedMeasurer(double charWidth = 0.2, double lineHeight = 0.4) : char_(charWidth), line_(lineHeight) {}
  double TextWidth(const TReportFont& font, std::string_view utf8) const override;
  double LineHeight(const TReportFont& font) const override { return line_ * font.size; }

 private:
  double char_, line_;
};

// The lines of a text in a box `width` mm wide: explicit line breaks (LF or
// CR LF) always; with `wrap`, breaks at blanks so that each line fits, and a
// word longer than the width is broken between characters. Blanks at a break
// are dropped. An empty text is no lines.
std::vector<std::string> BreakLines(std::string_view text, double width, bool wrap, const TReportFont& font,
                                    const TTextMeasurer& measurer);

}  // namespace kvf
