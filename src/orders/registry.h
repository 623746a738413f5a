#pragma once
// Registering an order from its window, and the number lookup that keeps
// order numbers unique, through the registry store of the configuration.
#include <optional>
#include <string>

#include "core/datetime.h"

namespace kvf {

class TkvfOrder;

// The registration date of the row numbered `orderNo` (ignoring letter case);
// nullopt when there is none. Raises EKvfError when the registry cannot be read.
std::optional<TDateTime> FindRegisteredOrder(const std::string& orderNo);

// "Заказ с номером %s был зарегистрирован %s!\r\nУкажите другой номер заказа."
std::string RegisteredMessage(const std::string& no, TDateTime date);

// The reference the registry keeps for an order file: "%NAME" for a file of the
// orders folder, else the absolute path, whatever the current folder.
std::string RegistryReference(const std::string& ordersDir, const std::string& file);

// Registers or updates the order saved as `fileName`. `lastOrderNo`: the
// number the window loaded or last saved (a renumbered order moves its row;
// a number another order's row has is refused). Unless `silent`, asks first.
// Errors are shown; true when the row was written.
bool RegisterOrder(const TkvfOrder& order, const std::string& fileName, const std::string& lastOrderNo,
                   const std::string& ordersDir, bool silent);

}  // namespace kvf
