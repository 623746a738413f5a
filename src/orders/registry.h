#pragma once
// The order registry (OrderLst.DB of the registry folder): the number lookup
// that keeps order numbers unique, and registering an order from its window.
// Each operation opens the table when it is closed (and closes it again),
// suspends its filter and bound controls and puts the current row back,
// also when it fails.
#include <optional>
#include <string>

#include "core/datetime.h"

namespace kvf {

class TkvfOrder;
class TTable;

// The registry fields of an order into the table's row being edited or
// inserted: number, date, customer, phone, object, address, total with VAT,
// currency and the file reference; then posted.
void WriteRegistryRow(TTable& table, const TkvfOrder& order, const std::string& reference);

// The registration date of the row numbered `orderNo` (ignoring letter case);
// nullopt when there is none.
std::optional<TDateTime> FindRegisteredOrder(const std::string& orderNo);

// Registers or updates the order saved as `fileName`. `lastOrderNo`: the
// number the window loaded or last saved (a renumbered order moves its row).
// Unless `silent`, asks first. Errors are shown; true when the row was written.
bool RegisterOrder(const TkvfOrder& order, const std::string& fileName, const std::string& lastOrderNo,
                   const std::string& ordersDir, bool silent);

}  // namespace kvf
