#include "orders/registry.h"

#include <fmt/format.h>

#include "catalog/dm.h"
#include "catalog/table.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/text_utils.h"
#include "engine/order.h"

namespace kvf {
namespace {

// The registry table for one operation, left as it was found.
class TRegistryScope {
 public:
  TRegistryScope() : table_(DM().T_OrderList) {
    opened_ = !table_.Active();
    if (opened_) table_.Open();
    bookmark_ = table_.GetBookmark();  // -1 without a current row
    filtered_ = table_.Filtered();
    table_.DisableControls();
    if (filtered_) table_.SetFiltered(false);
  }
  ~TRegistryScope() {
    try {
      if (table_.State() == TDataSetState::Edit || table_.State() == TDataSetState::Insert) table_.Cancel();
      if (filtered_) table_.SetFiltered(true);
      if (bookmark_ >= 0) table_.GotoBookmark(bookmark_);
      if (opened_) table_.Close();
    } catch (...) {  // the table stays usable; nothing to report from here
    }
    table_.EnableControls();
  }
  TTable& Table() { return table_; }

 private:
  TTable& table_;
  bool opened_ = false, filtered_ = false;
  TBookmark bookmark_ = -1;
};

bool LocateNumber(TTable& t, const std::string& no) { return !no.empty() && t.Locate({"No"}, {no}, true); }

}  // namespace

void WriteRegistryRow(TTable& t, const TkvfOrder& order, const std::string& reference) {
  t.SetValue("No", order.FOrderNo);
  t.SetValue("RegDate", order.FRegDate);
  t.SetValue("Customer", order.FCustomer);
  t.SetValue("Phone", order.FPhones);
  t.SetValue("Object", order.FObjectName);
  t.SetValue("Address", order.FAddress);
  t.SetValue("Cost", order.GetTotalWithNDS().ToDouble());
  t.SetValue("Currency", int64_t{order.FCurrencyID});
  t.SetValue("OrderFile", reference);
  t.Post();
}

std::optional<TDateTime> FindRegisteredOrder(const std::string& orderNo) {
  TRegistryScope scope;
  if (!LocateNumber(scope.Table(), orderNo)) return std::nullopt;
  return scope.Table().AsFloat("RegDate");
}

bool RegisterOrder(const TkvfOrder& order, const std::string& fileName, const std::string& lastOrderNo,
                   const std::string& ordersDir, bool silent) {
  // Real case kept: upper-casing a name on a case-sensitive file system would lose the file.
  const std::string reference = PathToMacro(ordersDir, fileName);
  if (!silent && !AskConfirm("Зарегистрировать заказ / обновить данные в реестре?")) return false;
  try {
    TRegistryScope scope;
    TTable& t = scope.Table();
    if (order.FOrderNo.empty()) {
      ShowError("Заказ не имеет номера!\r\nДля учета заказа необходимо наличие номера.");
      return false;
    }
    if (!lastOrderNo.empty() && !SameTextI(lastOrderNo, order.FOrderNo) && LocateNumber(t, lastOrderNo))
      t.Edit();  // the row follows the renumbered order
    else if (LocateNumber(t, order.FOrderNo))
      t.Edit();
    else
      t.Append();
    WriteRegistryRow(t, order, reference);
    return true;
  } catch (const std::exception& e) {
    ShowError(fmt::format("Ошибка добавления заказа в реестр!\r\n({})", e.what()));
    return false;
  }
}

}  // namespace kvf
