#pragma once
// The number and date formats of everything the program shows: amounts, rates,
// sizes and dates in grids, dialogs and captions. The main window sets the
// Russian formats when it is created (decimal comma, a space between
// thousands, the currency symbol " " after the amount, "dd.mm.yyyy"); until
// then the plain forms apply ("." and no grouping), which is what kvf prints.
#include <optional>
#include <string>
#include <string_view>

#include "core/money.h"

namespace kvf {

struct TDisplayFormats {
  char DecimalSeparator = '.';
  std::string ThousandSeparator;  // empty: no grouping
  std::string CurrencyString;     // written after the amount
};

const TDisplayFormats& DisplayFormats();
void SetDisplayFormats(const TDisplayFormats& formats);
// The formats the main window sets: ',', ' ', " " after the amount, "dd.mm.yyyy".
TDisplayFormats MainWindowFormats();

// A real in its shortest form that reads back, with the decimal separator and
// without grouping ("18,5", "0,25", "1200").
std::string FormatFloatDisplay(double value);
// An amount with grouping and `decimals` places ("1 234,50"); with
// `withCurrency` the currency string follows ("1 234,50 ", "-3,00 ").
std::string FormatMoneyDisplay(TMoney amount, int decimals, bool withCurrency = false);
// Text a person typed for a number: the thousand separators (and blanks)
// dropped and the decimal separator, or a comma, turned into "."; the text
// unchanged when it holds anything else.
std::string NumberInputText(std::string_view text);

}  // namespace kvf
