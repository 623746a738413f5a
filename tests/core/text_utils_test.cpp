/*
 * Tests the text helpers: money spelled in Russian words, delimited tokens, replacing and padding
 * by letters, number and hex conversions, file names, %-relative path macros and SHA-256. The only
 * shared state is the process-wide currency decimals, which the one test that changes them sets
 * back to 2. The macro tests run on a folder tree built by a fixture, because resolving a macro
 * finds each name's real spelling on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/error.h"
#include "core/text_utils.h"

namespace kvf {
namespace {

// The expected texts pick the three forms for one (101 → рубль), for two to four (1234 → рубля)
// and for the rest and the teens (11 → рублей). With kHryvnias, whose fourth field differs, the
// texts read Одна and Две.
const TCurrencyWords kRubles{"рубль", "рубля", "рублей", 0, 2};
const TCurrencyWords kHryvnias{"гривна", "гривны", "гривен", 1, 2};

TMoney M(const char* text) { return TMoney::Parse(text).value(); }

TEST(MoneyToWords, SpellsAmountsAsThePrintedDocumentsNeed) {
  struct Case { const char* amount; const TCurrencyWords* words; int decimals; const char* text; };
  // The last argument is the count of fraction digits after the slash: 3.5 gives /5000 with 4 and
  // /5 with 1, 7 gives /50 as 2 would, and 0 drops the tail. A zero fraction is right-aligned (/
  // 0), a minus sign goes only on the fraction, and zero is lower case with no tail.
  const Case cases[] = {
      {"1234.50", &kRubles, 2, "Одна тысяча двести тридцать четыре рубля /50"},
      {"21000", &kRubles, 2, "Двадцать одна тысяча рублей / 0"},
      {"0", &kRubles, 2, "ноль рублей"},
      {"1000000", &kRubles, 2, "Один миллион рублей / 0"},
      {"11", &kRubles, 0, "Одиннадцать рублей"},
      {"12", &kRubles, 0, "Двенадцать рублей"},
      {"14", &kRubles, 0, "Четырнадцать рублей"},
      {"22", &kRubles, 0, "Двадцать два рубля"},
      {"101", &kRubles, 0, "Сто один рубль"},
      {"2", &kHryvnias, 0, "Две гривны"},
      {"1", &kHryvnias, 0, "Одна гривна"},
      {"-5.25", &kRubles, 2, "Пять рублей /-25"},
      {"3.5", &kRubles, 4, "Три рубля /5000"},
      {"3.5", &kRubles, 1, "Три рубля /5"},
      {"3.5", &kRubles, 7, "Три рубля /50"},
      {"2002003004", &kRubles, 0, "Два миллиарда два миллиона три тысячи четыре рубля"},
      // the largest amount money can hold (10^15 and more cannot occur)
      {"922337203685477", &kRubles, 0,
       "Девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три миллиона "
       "шестьсот восемьдесят пять тысяч четыреста семьдесят семь рублей"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(MoneyToWords(*c.words, M(c.amount), c.decimals), c.text);
  }
}

TEST(MoneyToWords, UsesTheProcessWideCurrencyDecimals) {
  // These decimals are process-wide: with 4, a zero fraction is right-aligned in four columns, and
  // setting 2 again keeps this value out of later tests.
  SetCurrencyDecimals(4);
  EXPECT_EQ(MoneyToWords(kRubles, M("1")), "Один рубль /   0");
  SetCurrencyDecimals(2);
  EXPECT_EQ(GroupToWords(512, 0), (std::pair<std::string, int>{" пятьсот двенадцать", 12}));
}

TEST(Tokens, CountGetHasAppend) {
  // A lone separator makes two empty tokens, though an empty text has none. GetToken counts from
  // 1, trims spaces and gives an empty text for 0 or past the end.
  EXPECT_EQ(CountTokens("", ";"), 0);
  EXPECT_EQ(CountTokens("a; b ;c", ";"), 3);
  EXPECT_EQ(CountTokens(";", ";"), 2);
  EXPECT_EQ(GetToken("a; b ;c", 2, ";"), "b");
  EXPECT_EQ(GetToken("a; b ;c", 0, ";"), "");
  EXPECT_EQ(GetToken("a; b ;c", 4, ";"), "");
  EXPECT_EQ(GetToken("x,y;z", 3, ",;"), "z");
  EXPECT_TRUE(HasToken("10,20,30", "20", ","));
  EXPECT_FALSE(HasToken("10,20,30", "2", ","));
  std::string list;
  // True skips a token already listed and false adds it anyway, hence A,B,A.
  AppendToken(list, "A", ",", true);
  AppendToken(list, "B", ",", true);
  AppendToken(list, "A", ",", true);
  AppendToken(list, "A", ",", false);
  EXPECT_EQ(list, "A,B,A");
}

TEST(TextFilling, ReplacePadRemove) {
  EXPECT_EQ(ReplaceText("aXbXc", "X", "YY", false), "aYYbYYc");
  EXPECT_EQ(ReplaceText("aXbXc", "X", "YY", true), "aYYbXc");
  EXPECT_EQ(ReplaceText("aa", "a", "aa", false), "aaaa");  // no rescan of inserted text
  EXPECT_EQ(ReplaceText("abc", "abc", "", false), "");
  EXPECT_EQ(RemoveSpaces(" 1 8 "), "18");
  EXPECT_EQ(RemoveSpaces("   "), "0");
  struct Case { bool left; const char* in; int width; bool trim; char32_t fill; const char* out; };
  // Widths count letters, not UTF-8 bytes (Щётка to Щёт, a single ж as fill). PadLeft cuts an
  // overlong text from its left end, and trim strips spaces before padding.
  for (const Case& c : {Case{true, "12345", 3, false, U' ', "345"}, Case{false, "12", 5, false, U' ', "12   "},
                        Case{true, "7", 4, false, U'0', "0007"}, Case{true, " ab ", 3, true, U'.', ".ab"},
                        Case{false, "Щётка", 3, false, U' ', "Щёт"}, Case{true, "Щё", 3, false, U'ж', "жЩё"}}) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    c.left ? PadLeft(s, c.width, c.trim, c.fill) : PadRight(s, c.width, c.trim, c.fill);
    EXPECT_EQ(s, c.out);
  }
}

TEST(Numbers, IntHexBits) {
  EXPECT_EQ(StrToIntOrZero("42"), 42);
  EXPECT_EQ(StrToIntOrZero("-7"), -7);
  // Trailing junk, an empty text and a number too large all give 0 rather than an error.
  EXPECT_EQ(StrToIntOrZero("4x"), 0);
  EXPECT_EQ(StrToIntOrZero(""), 0);
  EXPECT_EQ(StrToIntOrZero("99999999999"), 0);
  EXPECT_EQ(HexToInt("ff"), 255);
  EXPECT_EQ(HexToInt("FFFF"), 65535);
  EXPECT_EQ(HexToInt("abc"), 0x0ABC);
  EXPECT_EQ(HexToInt("g1"), 1);
  EXPECT_EQ(HexToInt(""), 0);
  EXPECT_THROW(HexToInt("10000"), EKvfError);
  EXPECT_EQ(HexEncode("ab"), "6162");
  // Я comes out as the single byte DF, so the text is put into a one-byte-per-letter encoding
  // before the hex, and HexDecode turns it back. A lone last digit makes a byte of its own value.
  EXPECT_EQ(HexEncode("Я"), "DF");
  EXPECT_EQ(HexDecode("6162"), "ab");
  EXPECT_EQ(HexDecode("df"), "Я");
  EXPECT_EQ(HexDecode("616"), "a\x06");
  // Bits count from 1 at the lowest: 5 is binary 101, so bits 1 and 3 are set and bit 0 is false
  // here.
  EXPECT_TRUE(BitSet(5, 1));
  EXPECT_FALSE(BitSet(5, 2));
  EXPECT_TRUE(BitSet(5, 3));
  EXPECT_FALSE(BitSet(5, 0));
}

TEST(FileNames, SafeAndSplit) {
  std::string name = "12/3 (A)";
  SafeFileName(name);
  EXPECT_EQ(name, "12_3 _A_");
  name = "a\\b:c*d?e,f;g\"h`i!j{k}l[m]n<o>p|q%r's";
  SafeFileName(name);
  EXPECT_EQ(name, "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s");
  const char* f = "/data/orders/A-1.kfo370";
  struct Case { bool p, n, e; const char* out; };
  // The three flags pick path, name and extension. Path with extension but no name gives an empty
  // text, as does no flag at all.
  for (const Case& c : {Case{true, true, true, "/data/orders/A-1.kfo370"}, Case{true, false, false, "/data/orders/"},
                        Case{true, false, true, ""}, Case{false, true, true, "A-1.kfo370"},
                        Case{false, false, true, ".kfo370"}, Case{true, true, false, "/data/orders/A-1"},
                        Case{false, true, false, "A-1"}, Case{false, false, false, ""}}) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(SplitFileName(f, c.p, c.n, c.e), c.out);
  }
  EXPECT_EQ(SplitFileName("C:\\DATA\\A.KFO370", false, true, false), "A");
}

class PathMacros : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() / "kvf_macro_test" / "Orders";
    std::filesystem::remove_all(base_.parent_path());
    std::filesystem::create_directories(base_ / "Sub");
    std::ofstream(base_ / "a.kfo370") << "x";
    std::ofstream(base_ / "Sub" / "Заказ.kfo370") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(base_.parent_path()); }
  std::filesystem::path base_;
};

TEST_F(PathMacros, StoreRelativeWithRealCaseAndResolveWindowsReferences) {
  const std::string base = base_.string();
  EXPECT_EQ(PathToMacro(base, base + "/a.kfo370"), "%a.kfo370");
  EXPECT_EQ(PathToMacro(base + "/", base + "/Sub/Заказ.kfo370"), "%Sub/Заказ.kfo370");
  EXPECT_EQ(PathToMacro(base, "%X.KFO370"), "%X.KFO370");
  EXPECT_EQ(PathToMacro(base, "/elsewhere/b.kfo370"), "/elsewhere/b.kfo370");
  EXPECT_EQ(PathToMacro(base, base + "x/b.kfo370"), base + "x/b.kfo370");  // a sibling folder
  // Written by the Windows program: upper case, backslashes.
  EXPECT_EQ(MacroToPath(base, "%A.KFO370"), base + "/a.kfo370");
  // A macro is resolved against the disk regardless of case, backslashes become /, and a file not
  // on disk keeps the spelling given.
  EXPECT_EQ(MacroToPath(base, "%SUB\\ЗАКАЗ.KFO370"), base + "/Sub/Заказ.kfo370");
  EXPECT_EQ(MacroToPath(base, "%a.kfo370"), base + "/a.kfo370");
  EXPECT_EQ(MacroToPath(base, "%MISSING.KFO370"), base + "/MISSING.KFO370");
  EXPECT_EQ(MacroToPath(base, PathToMacro(base, base + "/Sub/Заказ.kfo370")), base + "/Sub/Заказ.kfo370");
}

}  // namespace
}  // namespace kvf

#include "core/sha256.h"

namespace kvf {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace kvf
