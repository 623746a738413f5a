/*
 * Checks how amounts and floats are shown with the main window's formats, namely space grouping
 * and a decimal comma, and how typed numbers are turned back into parseable text. The fixture
 * installs MainWindowFormats before each test and clears them afterwards, so the plain formatting
 * that kvf prints applies outside these tests.
 */
#include <gtest/gtest.h>

#include "core/display_format.h"

namespace kvf {
namespace {

class DisplayFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDisplayFormats(MainWindowFormats()); }
  void TearDown() override { SetDisplayFormats({}); }
};

TEST_F(DisplayFormatTest, AmountsAreGroupedWithTheDecimalComma) {
  struct TCase {
    int64_t raw;
    int decimals;
    bool currency;
    const char* text;
  };
  // raw counts ten-thousandths: 12345000 is 1234.5, shown "1 234,50"; 50 is 0.005, rounded to
  // "0,01"; 9999999 is 999.9999, shown with no decimals as "1 000"; the currency flag here adds a
  // trailing space.
  const TCase cases[] = {
      {12345000, 2, false, "1 234,50"},       {-30000, 2, true, "-3,00 "},
      {12345678901234, 4, false, "1 234 567 890,1234"}, {5, 2, false, "0,00"},
      {-5, 2, false, "0,00"},                  {50, 2, false, "0,01"},  // halves away from zero when shown
      {9999999, 0, false, "1 000"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatMoneyDisplay(TMoney::FromRaw(c.raw), c.decimals, c.currency), c.text);
  }
  EXPECT_EQ(FormatFloatDisplay(18.5), "18,5");
  SetDisplayFormats({});
  // With no formats installed there is no grouping and the decimal point is used.
  EXPECT_EQ(FormatMoneyDisplay(TMoney::FromRaw(12345000), 2), "1234.50") << "what kvf prints";
}

TEST_F(DisplayFormatTest, TypedNumbersReadBackWhateverTheSeparators) {
  // Spaces, including the UTF-8 no-break space, are removed and one comma becomes a point; text
  // that does not read as a number, such as "1,2,3", is returned unchanged.
  EXPECT_EQ(NumberInputText(" 1 234,5 "), "1234.5");
  EXPECT_EQ(NumberInputText("95.5"), "95.5");
  EXPECT_EQ(NumberInputText("1\xC2\xA0" "000"), "1000");
  EXPECT_EQ(NumberInputText("-0,25"), "-0.25");
  EXPECT_EQ(NumberInputText("двенадцать"), "двенадцать") << "left for the field to refuse";
  EXPECT_EQ(NumberInputText("1,2,3"), "1,2,3");
}

}  // namespace
}  // namespace kvf
