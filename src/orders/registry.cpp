#include "orders/registry.h"

#include <filesystem>
#include <fmt/format.h>

#include "core/cp1251.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/text_utils.h"
#include "engine/order.h"
#include "orders/registry_store.h"

namespace kvf {

std::optional<TDateTime> FindRegisteredOrder(const std::string& orderNo) {
  if (const auto row = CurrentRegistry().Find(orderNo)) return row->regDate;
  return std::nullopt;
}

std::string RegisteredMessage(const std::string& no, TDateTime date) {
  return fmt::format("Заказ с номером {} был зарегистрирован {}!\r\nУкажите другой номер заказа.", no, FormatDate(date));
}

namespace {

std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

std::string RegistryReference(const std::string& ordersDir, const std::string& file) {
  if (!file.empty() && file.front() == '%') return file;
  // Real case kept: upper-casing a name on a case-sensitive file system would lose the file.
  return PathToMacro(Absolute(ordersDir), Absolute(file));
}

bool RegisterOrder(const TkvfOrder& order, const std::string& fileName, const std::string& lastOrderNo,
                   const std::string& ordersDir, bool silent) {
  if (!silent && !AskConfirm("Зарегистрировать заказ / обновить данные в реестре?")) return false;
  if (order.FOrderNo.empty()) {
    ShowError("Заказ не имеет номера!\r\nДля учета заказа необходимо наличие номера.");
    return false;
  }
  try {
    TRegistryStore& registry = CurrentRegistry();
    registry.Write([&] {
      // The row of the number the window had follows a renumbered order; a
      // number that another order's row holds stays that order's.
      std::string key = order.FOrderNo;
      if (!lastOrderNo.empty() && !SameTextI(lastOrderNo, order.FOrderNo) && registry.Find(lastOrderNo)) {
        if (const auto other = registry.Find(order.FOrderNo))
          throw EKvfError(RegisteredMessage(other->no, other->regDate));
        key = lastOrderNo;
      }
      registry.Put(key, RegistryEntryOf(order, RegistryReference(ordersDir, fileName)));
    });
    return true;
  } catch (const std::exception& e) {
    ShowError(fmt::format("Ошибка добавления заказа в реестр!\r\n({})", e.what()));
    return false;
  }
}

}  // namespace kvf
