#pragma once
// One exchange rate of a document: the value of one unit of the currency in the
// common base of the catalog's currency table.
#include <cstdint>
#include <vector>

namespace kvf {

struct TkvfCurrencyItem {
  int32_t FCurrencyID = 0;
  float FRate = 0;
};

using TkvfCurrencyRates = std::vector<TkvfCurrencyItem>;

// What prices are worked out in: a document's currency, its tax and its rate
// list (not owned: the document outlives every use). The empty context has no
// rates, and a price asked in it is an error.
struct TPricingContext {
  int32_t currency = 0;
  float tax = 0;
  const TkvfCurrencyRates* rates = nullptr;
};

class TSpecStream;

// A document's rate list in its stream: a count, then ID (Int) and rate (Float)
// for each currency.
void WriteCurrencyRates(TSpecStream& s, const TkvfCurrencyRates& rates);
TkvfCurrencyRates ReadCurrencyRates(TSpecStream& s);

}  // namespace kvf
