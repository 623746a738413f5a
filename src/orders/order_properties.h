#pragma once
// The logic of the order properties dialog ("Заказ"): the order's particulars
// copied into the dialog and back, the number checks that close it with OK,
// the price settings it watches, the reset of the rates to the catalog's and
// the handle list of its technical page.
#include <string>
#include <vector>

#include "core/currency_rates.h"
#include "core/datetime.h"

namespace kvf {

class TkvfOrder;
class TkvfSetup;

struct TOrderProps {
  std::string orderNo, altOrderNo, customer, objectName, address, phones, remark;
  TDateTime regDate = 0;
  bool regDateChecked = true;
  std::string furnSys, profSys, furnColor, innerColor, outerColor, handle;
  int material = 0, falzType = 0, dornType = 0, stulpType = 0, flugelType = 0;
  float nds = 0;
  TkvfCurrencyRates rates;
  int currencyID = 0;
  std::vector<std::string> note;
};

inline constexpr size_t kRemarkLength = 15;  // characters of "Примечание"

TOrderProps PropsOf(const TkvfOrder& order);
// OK is refused with a warning for an empty number, and for a changed number
// the registry already has. `original`: the number when the dialog opened.
bool CheckOrderNumber(const std::string& orderNo, const std::string& original);
// OK is refused with a warning naming the field and the limit when a text is
// longer than the registry keeps (the order could never be registered).
bool CheckRegistryLengths(const TOrderProps& props);
// Copies back (texts trimmed) and makes the choices the settings' defaults for
// new orders; true when the tax rate or the currency changed (prices).
bool ApplyOrderProps(const TOrderProps& props, TkvfOrder& order, TkvfSetup& setup);
// The filter of the handle list on the technical page.
std::string HandleListFilter(const std::string& furnSys);

// The selection properties dialog ("Выборка"): the same rates and currency, a
// number that may not be empty (no uniqueness check), the rounding mode.
class TkvfOrderSelection;
struct TSelectionProps {
  std::string selectionNo, name;
  TDateTime date = 0;
  int priceGroupNo = 0;
  int roundMode = 0;
  float nds = 0;
  TkvfCurrencyRates rates;
  int currencyID = 0;
  std::vector<std::string> note;
};
TSelectionProps PropsOf(const TkvfOrderSelection& selection);
bool CheckSelectionNumber(const std::string& selectionNo);  // "Не указан номер выборки!"
// Copies back; true when the tax rate, the price group, the rounding mode or the currency changed.
bool ApplySelectionProps(const TSelectionProps& props, TkvfOrderSelection& selection);

}  // namespace kvf
