#pragma once
// A fittings choice that does not come from the dialog (a calculation request)
// is held to what the dialog's lists would offer for the position, so that
// software driving the engine gets what a user of the dialog would get.
#include <string>

#include "engine/construction.h"

namespace kvf {

// Refuses a system, profile, colour, parameter or complect that its list
// would not offer for the position and sash ("<where>.sash1.FComplect: ..."
// with the value and the values the list offers), and a sash without its main
// complect. Property values left out take what the properties panel would
// show (the default value, else the first); one that the complect does not
// offer is refused. `material` is the order's FMaterial.
void CheckFittingsChoice(const TkvfConstruction& position, int material, TkvfFittingsChoice& choice,
                         const std::string& where);

}  // namespace kvf
