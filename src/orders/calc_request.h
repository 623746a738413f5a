#pragma once
// A calculation request (docs/calc-request.md): an order header and positions
// given by figure, sizes and the fittings choice. Read as the new-position and
// fittings dialogs would take them: a value the dialogs never allow is refused
// with the place it stands at, one they fill in is filled in.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/order.h"
#include "orders/order_json.h"

namespace kvf {

struct TCalcRequestPosition {
  std::string where;                               // "позиция 2", for messages
  std::unique_ptr<TkvfConstruction> position;      // outlines built, fittings not yet calculated
  std::optional<TkvfFittingsChoice> fittings;      // none: the position stays without fittings
};

struct TCalcRequest {
  bool debug = false;
  std::vector<TCalcRequestPosition> positions;  // in the request's order, not yet added to the order
};

// Fills the order's header (the setup's defaults, then the request's fields)
// and reads every position; raises EKvfError naming the field at fault.
TCalcRequest ReadCalcRequest(const TJson& request, TkvfOrder& order);

// The figure and sizes of a position as the new-position dialog takes them:
// X and Y of figures 1 and 2 default to B / 2 and B - X, X of figures 3 and 4
// to H / 2; a size the figure has no field for is refused, and so is what
// OutlineProblem refuses. `where` prefixes the messages.
TOutlineParams CompleteOutline(TOutlineParams params, bool hasX, bool hasY, const std::string& where);

}  // namespace kvf
