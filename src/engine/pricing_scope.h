#pragma once
// The pricing context of an order while a command works on it: its currency,
// tax and rates installed in the settings that GetArticlePrice reads; the
// previous ones are back when the scope ends, also on an exception.
#include "core/setup.h"
#include "engine/order.h"

namespace kvf {

class TPricingScope {
 public:
  explicit TPricingScope(const TkvfOrder& order)
      : setup_(Setup()), currency_(setup_.CurrentCurrency), nds_(setup_.CurrentNDS), rates_(setup_.CurrentRates) {
    setup_.CurrentCurrency = order.FCurrencyID;
    setup_.CurrentNDS = order.FNDSTax;
    setup_.CurrentRates = &order.FCurrencyRates;
  }
  ~TPricingScope() {
    setup_.CurrentCurrency = currency_;
    setup_.CurrentNDS = nds_;
    setup_.CurrentRates = rates_;
  }
  TPricingScope(const TPricingScope&) = delete;
  TPricingScope& operator=(const TPricingScope&) = delete;

 private:
  TkvfSetup& setup_;
  int currency_;
  decltype(TkvfSetup::CurrentNDS) nds_;
  const TkvfCurrencyRates* rates_;
};

}  // namespace kvf
