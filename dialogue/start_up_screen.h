// The start-up screen: program name, version, credits and disclaimer, shown
// for about two seconds or until the first key press.
#ifndef TALVIK_DIALOGUE_START_UP_SCREEN_H_
#define TALVIK_DIALOGUE_START_UP_SCREEN_H_

#include "base/failure_code.h"
#include "console/console.h"

namespace talvik {

// Clears the screen, prints the nine lines at their rows and columns,
// pauses 2 seconds (a key press ends the pause and stays in the type-ahead)
// and clears the screen again. Fails only when a cursor position is refused,
// which the fixed positions never are.
FailureCode showStartUpScreen(Console& console);

}  // namespace talvik

#endif  // TALVIK_DIALOGUE_START_UP_SCREEN_H_
