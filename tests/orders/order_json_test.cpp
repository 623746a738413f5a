// The order JSON under a process locale whose decimal separator is a comma:
// numbers are written and read the same as under the C locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "core/spec_stream.h"
#include "engine/furn_comp.h"
#include "engine/order.h"
#include "orders/order_json.h"
#include "support/comma_locale.h"

namespace kvf {
namespace {

// The order's stream form as bytes: the baseline that the JSON round trip must reproduce exactly.
std::string Bytes(TkvfOrder& order) {
  TSpecStream s;
  order.SaveToStream(s);
  return std::string(s.Bytes());
}

TEST(OrderJson, RoundTripsFractionsUnderACommaLocale) {
  TkvfOrder order;
  // Values with fractions, so a comma written for the decimal point would show in the text or in
  // the read-back bytes.
  order.FCreated1 = order.FCreated2 = 46000.25;
  order.FNDSTax = 18.5f;
  order.FCurrencyRates = {{1, 1.0f}, {2, 95.5f}};
  auto p = order.NewPosition();
  p->FPosNo = "001";
  p->FProfWidth = 70.5f;
  p->FPrice = TMoney::FromRaw(123456789);
  p->BuildOutlines({700, 1400, 0}, 201);
  p->FFlugel1->FSides[0].FRadius = 1234.25f;
  auto& comp = *(p->FFlugel1->FComplement = std::make_unique<TkvfFurnComp>(p->FFlugel1.get()));
  comp.Items.push_back({"KV-1", 1250.5f, 3, "", "", 0, 0, 0, 0, ""});
  p->FFlugel1->FMatList.push_back({"KV-1", 3.75f, TMoney::FromRaw(100000), 0.125f, {}, TMoney::FromRaw(100000),
                                   TMoney::FromRaw(375000)});
  order.Positions.push_back(std::move(p));
  // Taken before the comma locale is switched on, so it is the C locale's result.
  const std::string before = Bytes(order);

  test::TCommaLocale locale;
  ASSERT_TRUE(locale.Active());
  // Proves the switch took effect; without it the checks below would pass under the C locale
  // anyway.
  ASSERT_EQ(std::strtod("12.5", nullptr), 12.0);  // the C functions now read only "12,5"
  const std::string text = OrderToJson(order).dump();
  EXPECT_NE(text.find("\"FNDSTax\":18.5"), std::string::npos) << text;
  EXPECT_NE(text.find("\"FLength\":1250.5"), std::string::npos) << text;
  TkvfOrder back;
  // Read back while the comma locale is still in force.
  OrderFromJson(ParseJsonText(text, "order.json"), back);
  EXPECT_EQ(Bytes(back), before);
  EXPECT_EQ(back.Positions.at(0)->FFlugel1->FMatList.at(0).FNumber, 3.75f);
}

// Written a position at a time, the text is the whole document's dump, with
// a position's added members and the members after "Positions" in place.
TEST(OrderJson, WrittenPieceByPieceIsTheWholeDocument) {
  // positions is how many to add, decorate adds an error member to the second position, and tail
  // adds a member after Positions.
  struct Case {
    int positions;
    bool decorate, tail;
  };
  // Empty orders with and without a tail, one plain position, and three positions with both
  // extras.
  for (const Case c : {Case{0, false, false}, Case{0, false, true}, Case{1, false, false}, Case{3, true, true}}) {
    SCOPED_TRACE(c.positions);
    TkvfOrder order;
    order.FOrderNo = "Б-7";
    order.FNote = {"строка \"в кавычках\"", "вторая\r\nс переводом"};
    // Texts the writer must escape or leave to the library, numbers of every kind.
    const std::string texts[] = {"Окно\t\"№1\"", "C:\\заказы\r\n", std::string("\x01\x1f\x7f", 3),
                                 "\xD0\xBF\xD0", "\xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF", ""};
    for (int i = 0; i < c.positions; ++i) {
      auto p = order.NewPosition();
      p->FPosNo = std::to_string(i + 1);
      // Indices taken modulo the number of texts give each position a different name, note and
      // article.
      p->FName = texts[static_cast<size_t>(i) % std::size(texts)];
      p->FNote = {texts[static_cast<size_t>(i + 1) % std::size(texts)], "строка"};
      // The first width has a fraction, the second is huge and the rest are NaN, so finite, large
      // and non-finite floats reach the writer.
      p->FProfWidth = i == 0 ? 70.5f : i == 1 ? 1e20f : std::numeric_limits<float>::quiet_NaN();
      p->FPrice = TMoney::FromRaw(-123456789 * (i + 1));
      p->BuildOutlines({700 + i, 1400, 0}, 201);
      auto& comp = *(p->FFlugel1->FComplement = std::make_unique<TkvfFurnComp>(p->FFlugel1.get()));
      comp.FProperties = {"0=21"};
      comp.Items.push_back({texts[static_cast<size_t>(i + 2) % std::size(texts)], 1250.25f, 3, "", "", 0, 0, 0, 0, ""});
      p->FFlugel1->FMatList.push_back({"KV-1", 0.89f, TMoney::FromRaw(100000), 0.125f, {}, TMoney::FromRaw(100000),
                                       TMoney::FromRaw(-1)});
      order.Positions.push_back(std::move(p));
    }
    TJson whole = OrderToJson(order);
    TJson tail = TJson::object();
    // Set on both sides, so the reference and the piecewise writer carry the same savedFile
    // member.
    if (c.tail) tail["savedFile"] = whole["savedFile"] = "/заказы/Б-7.kfo370";
    // One lambda serves both the reference and the writer, so both get the same error member on
    // the same position.
    auto decorate = [&](size_t i, TJson& position) {
      if (c.decorate && i == 1) position["error"] = "Нет артикула\r\n[X]";
    };
    for (size_t i = 0; i < whole["Positions"].size(); ++i) decorate(i, whole["Positions"][i]);
    std::string pieces;
    // The writer hands its text to the sink in pieces; joined, they are compared with the single
    // dump.
    WriteOrderJson(OrderHeadToJson(order), order.Positions, [&](std::string_view s) { pieces += s; }, decorate, tail);
    // Two-space indent, non-ASCII left as UTF-8, and invalid UTF-8 replaced instead of throwing:
    // the piecewise output must match this exact formatting.
    EXPECT_EQ(pieces, whole.dump(2, ' ', false, TJson::error_handler_t::replace));
  }
}

}  // namespace
}  // namespace kvf
