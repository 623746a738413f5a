#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kvf
