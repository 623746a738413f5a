/*
 * Tests Windows-1251 conversion, case folding and byte-order comparison, the TMoney fixed-point
 * type with four decimals and its range errors, and dates counted in days from 30 December 1899.
 * Money is checked for half-to-even rounding in products, parsing and conversion from double, and
 * for an EKvfError naming the value whenever a result leaves the int64 range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/cp1251.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/money.h"

namespace kvf {
namespace {

TEST(Cp1251, RoundTripsCyrillicAndMarksUnmappable) {
  const std::string text = "Фурнитура ёЁ №5 – «окно»";
  const std::string bytes = Utf8ToCp1251(text);
  // Each character becomes one byte, so the byte count equals the UTF-8 character count.
  EXPECT_EQ(bytes.size(), Utf8Length(text));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD4);  // Ф
  EXPECT_EQ(Cp1251ToUtf8(bytes), text);
  // "€" has a Windows-1251 byte and comes out as 0x88, while "中" has none and becomes "?".
  EXPECT_EQ(Utf8ToCp1251("a€b中c"), "a\x88" "b?c");
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "?");  // the one byte Windows-1251 leaves unassigned
  // A UTF-8 lead byte with no continuation is replaced by "?".
  EXPECT_EQ(Utf8ToCp1251("\xD0"), "?");   // a cut sequence
  std::string every;  // each byte but the unassigned one comes back as it was
  for (int b = 1; b < 256; ++b)
    if (b != 0x98) every += static_cast<char>(b);
  // Byte 0 is left out, and 0x98 too, since it would come back as "?".
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(every)), every);
}

TEST(Cp1251, CaseAndByteOrder) {
  // Upper- and lower-casing covers Cyrillic letters, "ё" and "Ё" included, as well as Latin.
  EXPECT_EQ(AnsiUpperCase("/developer ёлка Фн"), "/DEVELOPER ЁЛКА ФН");
  EXPECT_EQ(AnsiLowerCase("ABC ЯЁ"), "abc яё");
  struct Same { const char* a; const char* b; bool same; };
  // Only letters fold, so "[" and "{" stay different, and a Latin "A" never equals a Cyrillic "А".
  for (const Same& c : {Same{"Заказы", "ЗАКАЗЫ", true}, Same{"KMDB_Catalog", "kmdb_catalog", true},
                        Same{"ID", "Id", true}, Same{"ID", "IDS", false}, Same{"a[", "A{", false},
                        Same{"Ab", "АB", false} /* Cyrillic А */, Same{"", "", true}})
    EXPECT_EQ(SameTextI(c.a, c.b), c.same) << c.a << " / " << c.b;
  // Windows-1251 bytes: Latin < Ё (0xA8) < А (0xC0) < я (0xFF); articles
  // sharing a Latin start, and Cyrillic after one (ё is 0xB8, before А)
  struct Order { const char* a; const char* b; int sign; };
  // Comparison is by bytes with no number awareness and is case-sensitive: "ST.10" sorts before
  // "ST.9" because "1" < "9", "ab" sorts after "aB", and a string sorts before any longer one it
  // begins.
  for (const Order& c : {Order{"Z", "Ё", -1}, Order{"Ё", "А", -1}, Order{"я", "А", 1}, Order{"ST.10", "ST.9", -1},
                         Order{"ab", "aB", 1}, Order{"AB", "ABC", -1}, Order{"ABC", "AB", 1}, Order{"AB", "AB", 0},
                         Order{"", "", 0}, Order{"", "Ж", -1}, Order{"ST.ё", "ST.А", -1}, Order{"ST.Ж1", "ST.Ж0", 1},
                         Order{"ST", "STё", -1}, Order{"ST~", "STЖ", -1}})
    EXPECT_EQ(CompareCp1251(c.a, c.b), c.sign) << c.a << " / " << c.b;
}

TEST(Money, ProductsRoundHalfToEvenAndSumsStayExact) {
  struct Case { double value; const char* text; };
  // Doubles are rounded to four decimals half to even: 0.00005 gives 0.0000 and 0.00015 gives
  // 0.0002.
  for (const Case& c : {Case{12.5, "12.5000"}, Case{0.00005, "0.0000"}, Case{0.00015, "0.0002"},
                        Case{-3, "-3.0000"}, Case{0.1, "0.1000"}, Case{1234.56785, "1234.5678"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TMoney::FromDouble(c.value).ToString(), c.text);
  }
  // The product in raw units is rounded half to even, so 2.5 becomes 2 and 3.5 becomes 4, and -3.5
  // becomes -4.
  EXPECT_EQ((TMoney::FromRaw(5) * 0.5).Raw(), 2);   // 2.5 -> 2
  EXPECT_EQ((TMoney::FromRaw(7) * 0.5).Raw(), 4);   // 3.5 -> 4
  EXPECT_EQ((TMoney::FromRaw(-7) * 0.5).Raw(), -4);
  // Division is rounded to four decimals: 10 / 3 gives 3.3333.
  EXPECT_EQ((TMoney::FromUnits(10) / 3).ToString(), "3.3333");
  EXPECT_THROW(TMoney::FromUnits(1) / 0, EKvfError);
  TMoney sum;
  for (int i = 0; i < 10; ++i) sum += TMoney::FromDouble(0.1);
  // Ten steps of 0.1 add as whole raw units, so the sum equals exactly 1.
  EXPECT_EQ(sum, TMoney::FromUnits(1));
}

TEST(Money, EveryConversionAndOperationOutOfRangeFailsNamingTheValue) {
  // The raw extremes are the range limits, 922337203685477.5807 and -922337203685477.5808.
  const TMoney max = TMoney::FromRaw(INT64_MAX), min = TMoney::FromRaw(INT64_MIN);
  struct Case {
    const char* what;
    std::function<TMoney()> op;
    const char* value;  // what the message names
  };
  // Each case must throw with the fixed message prefix and name its value: 9.3e14 is above the
  // largest amount, FromUnits(INT64_MAX / 1000) overflows once scaled by 10000, and products,
  // quotients, sums and differences name both operands.
  const Case cases[] = {
      {"price 1e20", [] { return TMoney::FromDouble(1e20); }, "1e+20"},
      {"9.3e14 from JSON", [] { return TMoney::FromDouble(9.3e14); }, "930000000000000"},
      {"negative", [] { return TMoney::FromDouble(-9.3e14); }, "-930000000000000"},
      {"infinity", [] { return TMoney::FromDouble(HUGE_VAL); }, "inf"},
      {"not a number", [] { return TMoney::FromDouble(std::nan("")); }, "nan"},
      {"units", [] { return TMoney::FromUnits(INT64_MAX / 1000); }, "9223372036854775"},
      {"product", [&] { return TMoney::FromUnits(900000000000000) * 2.0; }, "900000000000000.0000 * 2"},
      {"quotient", [&] { return TMoney::FromUnits(900000000000000) / 0.5; }, "900000000000000.0000 / 0.5"},
      {"sum", [&] { return max + TMoney::FromRaw(1); }, "922337203685477.5807 + 0.0001"},
      {"difference", [&] { return min - TMoney::FromRaw(1); }, "-922337203685477.5808 - 0.0001"},
      {"negation", [&] { return -min; }, "-922337203685477.5808"},
      {"accumulated", [&] { TMoney m = max; m += max; return m; }, "922337203685477.5807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const TMoney m = c.op();
      ADD_FAILURE() << "gave " << m.ToString();
    } catch (const EKvfError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Денежное значение вне допустимого диапазона: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.value), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(TMoney::FromDouble(9.2e14).ToString(), "920000000000000.0000");  // still in range
  EXPECT_EQ((max - max).Raw(), 0);
  // A text one raw unit above the maximum is refused rather than clamped.
  EXPECT_FALSE(TMoney::Parse("922337203685477.5808").has_value());
  EXPECT_EQ(TMoney::Parse("922337203685477.5807")->Raw(), INT64_MAX);
}

TEST(Money, ParsesItsOwnFormatAndRejectsGarbage) {
  EXPECT_EQ(TMoney::Parse("12.5000")->Raw(), 125000);
  EXPECT_EQ(TMoney::Parse(" -0,5 ")->Raw(), -5000);
  // Extra digits round half to even, so 1.00005 gives 10000 and 1.00015 gives 10002, while any
  // digit after the 5 rounds up, as 1.000051 gives 10001.
  EXPECT_EQ(TMoney::Parse("1.00005")->Raw(), 10000);   // half to even
  EXPECT_EQ(TMoney::Parse("1.00015")->Raw(), 10002);
  EXPECT_EQ(TMoney::Parse("1.000051")->Raw(), 10001);
  EXPECT_EQ(TMoney::Parse("7")->Raw(), 70000);
  // Empty text, exponents, a second point, a bare sign or point, and whole parts beyond the range,
  // such as 922337203685478, are refused.
  for (const char* bad : {"", "abc", "1.2.3", "-", ".", "1e5", "99999999999999999999", "922337203685478"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(TMoney::Parse(bad).has_value());
  }
  const TMoney big = TMoney::FromRaw(INT64_MIN + 1);
  // ToString output, even near the minimum, parses back to the same value.
  EXPECT_EQ(TMoney::Parse(big.ToString()), big);
}

TEST(Dates, DayCountSince30December1899) {
  // Day 0 is 30 December 1899, so 1 January 1900 is day 2.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2019, 12, 26), 43825.0);
  // The fractional part, the time of day, does not change the shown date.
  EXPECT_EQ(FormatDate(43825.75), "26.12.2019");
  EXPECT_EQ(DecodeDate(EncodeDate(2000, 2, 29)), (TCalendarDate{2000, 2, 29}));
  // Day and month may be written without a leading zero.
  EXPECT_EQ(ParseDate("1.3.2024"), EncodeDate(2024, 3, 1));
  // 29.02.2100 is refused because 2100 is not a leap year, and empty or non-numeric fields are
  // refused as well.
  for (const char* bad : {"31.02.2021", "29.02.2100", "", "01.01", "1..2020", "aa.bb.cccc"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseDate(bad).has_value());
  }
  EXPECT_THROW(EncodeDate(2021, 13, 1), EKvfError);
  // Today is Now with the time of day cut off.
  EXPECT_EQ(Today(), static_cast<double>(static_cast<long>(Now())));
}

}  // namespace
}  // namespace kvf
