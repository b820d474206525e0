// The keyboard as the console needs it: a type-ahead of keys in the order
// they were pressed, and a remembered break request (Ctrl-Break).
#ifndef TALVIK_CONSOLE_KEYBOARD_H_
#define TALVIK_CONSOLE_KEYBOARD_H_

#include <chrono>
#include <functional>
#include <optional>

#include "console/key.h"

namespace talvik {

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Takes the oldest key of the type-ahead, waiting for one when it is empty.
  // When `wakeOnBreak` is true and a break request is pending (or arrives
  // during the wait), returns nullopt instead and leaves the request pending.
  // A keyboard that has no keys (standard input redirected) returns key 0 at
  // once.
  virtual std::optional<int> readKey(bool wakeOnBreak) = 0;

  // Waits until a key arrives that was not yet in the type-ahead when the
  // call began, a break request arrives, or `timeout` passes; nullopt waits
  // without limit. The key stays in the type-ahead. A keyboard that has no
  // keys just lets the time pass (and returns at once when there is no limit).
  virtual void waitForNewKey(std::optional<std::chrono::nanoseconds> timeout) = 0;

  // Empties the type-ahead.
  virtual void discardTypeAhead() = 0;

  // The remembered break request.
  virtual bool breakRequested() const = 0;
  virtual void clearBreakRequest() = 0;

  // While the device waits, the screen may need drawing again (the program
  // was stopped and continued, or the terminal changed its size): the
  // device then calls `redraw`, which shows the screen anew, and goes on
  // waiting. An empty function stops the calls. A device that never waits
  // on a terminal ignores it.
  virtual void setRedraw(std::function<void()> /*redraw*/) {}
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_KEYBOARD_H_
