// What the operator is told when a grid cannot be held by a data base.
#ifndef TALVIK_DIALOGUE_REFUSAL_MESSAGE_H_
#define TALVIK_DIALOGUE_REFUSAL_MESSAGE_H_

#include <string_view>

#include "grid/grid_check.h"

namespace talvik {

// One upper-case line of at most 80 characters per refusal.
// REQUIRES: refusal != GridRefusal::kNone.
std::string_view refusalMessage(GridRefusal refusal);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_REFUSAL_MESSAGE_H_
