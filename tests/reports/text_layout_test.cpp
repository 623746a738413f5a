#include <gtest/gtest.h>

#include <algorithm>

#include "reports/text_layout.h"

namespace kvf {
namespace {

// Size 10 with the fixed measurer: every character 2 mm wide.
TEST(TextLayout, BreaksAtBlanksAndInsideWordsTooWideForTheBox) {
  const TFixedMeasurer m;
  const TReportFont font;
  using L = std::vector<std::string>;
  struct Case {
    const char* text;
    double width;
    bool wrap;
    L lines;
  };
  const Case cases[] = {
      {"Привод 1600 мм", 20, true, L{"Привод", "1600 мм"}},
      {"Привод 1600 мм", 28, true, L{"Привод 1600 мм"}},       // exactly the width fits
      {"Привод 1600 мм", 27.9, true, L{"Привод 1600", "мм"}},
      {"Ножницы", 6, true, L{"Нож", "ниц", "ы"}},                // a word wider than the box
      {"ab  cd", 6, true, L{"ab", "cd"}},                         // blanks at the break dropped
      {"строка1\r\nстрока2", 100, true, L{"строка1", "строка2"}},
      {"a\n\nb", 100, true, L{"a", "", "b"}},
      {"длинная строка без переноса", 10, false, L{"длинная строка без переноса"}},
      {"", 10, true, L{}},
      {"x", 0.5, true, L{"x"}},                                   // at least one character a line
      {"ab cdefgh", 6, true, L{"ab", "cde", "fgh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BreakLines(c.text, c.width, c.wrap, font, m), c.lines);
  }
}

// Counts the characters it is asked to measure: the work of breaking.
class TCountingMeasurer : public TFixedMeasurer {
 public:
  double TextWidth(const TReportFont& font, std::string_view utf8) const override {
    measured += utf8.size();
    return TFixedMeasurer::TextWidth(font, utf8);
  }
  mutable size_t measured = 0;
};

// However long a text, breaking it measures each character a bounded number
// of times: a 200 000-character word or paragraph costs no more per character
// than a short one (it once measured every prefix of a word: hours for 10 MB).
TEST(TextLayout, LongTextsAreBrokenWithWorkInProportionToTheirLength) {
  const TReportFont font;  // 2 mm a character: 10 characters in 20 mm
  struct TCase {
    const char* what;
    std::string unit;  // repeated 20 000 times
    std::string line;  // every line then
  };
  const TCase cases[] = {{"a word without blanks", "abcdefghij", "abcdefghij"},
                         {"words", "abcd efg ", "abcd efg"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (int i = 0; i < 20000; ++i) text += c.unit;
    if (text.back() == ' ') text.pop_back();  // (blanks at the end stay on the last line when they fit)
    const TCountingMeasurer m;
    const auto lines = BreakLines(text, 20, true, font, m);
    ASSERT_EQ(lines.size(), 20000u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 20000);
    EXPECT_LT(m.measured, 40 * text.size()) << "measured " << m.measured << " bytes of " << text.size();
  }
}

}  // namespace
}  // namespace kvf
